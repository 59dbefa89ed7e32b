#pragma once

// The Home Assistant side of the discovery test, in Python with paho and
// Jinja2 (Home Assistant's own template language): it reads the configs as
// Home Assistant does, renders each entity's template on its state topic,
// works the switch and a number, says "online" as a restarted Home
// Assistant would, and waits for a supply's configs to go.
namespace {
const char kHomeAssistantPrelude[] = R"PY(
import sys, json, time, jinja2
import paho.mqtt.client as mqtt
PORT = int(sys.argv[1])
def out(*values):
    print(*values, flush=True)
)PY";

const char kHomeAssistantScript[] = R"PY(
configs, counts, messages = {}, {}, {}
def on_message(client, userdata, m):
    text = m.payload.decode()
    if m.topic.startswith('homeassistant/') and m.topic.endswith('/config'):
        configs[m.topic] = text
        counts[m.topic] = counts.get(m.topic, 0) + 1
    else:
        messages[m.topic] = text
def wait(done, seconds=20):
    end = time.time() + seconds
    while time.time() < end:
        if done():
            return True
        time.sleep(0.05)
    return False
def live():
    return {t: json.loads(v) for t, v in configs.items() if v}
def render(entity):
    payload = messages[entity['state_topic']]
    return jinja2.Environment().from_string(entity['value_template']).render(
        value=payload, value_json=json.loads(payload)).strip()

c = mqtt.Client()
c.on_message = on_message
c.connect('127.0.0.1', PORT)
c.subscribe('homeassistant/#', 1)
c.loop_start()
out('configs', wait(lambda: len(live()) == 3 * 4 + 3 * 2), len(live()))
entities = live()
out('unique ids', len({e['unique_id'] for e in entities.values()}) == len(entities))
topics = {e['state_topic'] for e in entities.values()} | {e['availability_topic'] for e in entities.values()}
c.subscribe([(t, 1) for t in topics])
out('states', wait(lambda: topics <= set(messages)))
for topic, e in sorted(entities.items(), key=lambda item: item[1]['unique_id']):
    kind = topic.split('/')[1]
    d = e['device']
    available = messages[e['availability_topic']] == e.get('payload_available', 'online')
    line = [e['unique_id'], kind, str(available), d['identifiers'][0], d['model']]
    if kind == 'sensor':
        float(render(e))
        line += [e['device_class'], e['unit_of_measurement'], e['state_class']]
    elif kind == 'switch':
        line += [render(e), e['command_topic'], e['payload_on']]
    else:
        line += [str(float(render(e))), str(e['min']), str(e['max']), e['command_topic']]
    out('|'.join(line))

def entity(uid):
    return next(e for e in entities.values() if e['unique_id'] == uid)
switch = entity('lab_b1_slot-01_output')
c.publish(switch['command_topic'], switch['payload_off'], 1)
out('switched', wait(lambda: render(switch) == 'OFF'))
number = entity('lab_b1_single_voltage_set')
c.publish(number['command_topic'], '3.5', 1)
out('number', wait(lambda: render(number) == '3.5'))

before = dict(counts)
c.publish('homeassistant/status', 'online', 1)
out('again', wait(lambda: all(counts[t] > before[t] for t in entities)))
out('take single out')
single = [t for t, e in entities.items() if e['unique_id'].startswith('lab_b1_single_')]
out('removed', wait(lambda: all(configs[t] == '' for t in single)), len(single), len(live()))
)PY";
} // namespace
