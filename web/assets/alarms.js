// The open alarms, with acknowledge for a bench that takes settings.
'use strict';

(() => {
    const { el, setText } = KRN;
    const body = document.querySelector('#alarms tbody');
    const table = document.getElementById('alarms');
    const none = document.getElementById('no-alarms');
    const error = document.getElementById('load-error');
    const result = document.getElementById('ack-result');

    function stateText(alarm) {
        const parts = [alarm.acknowledged ? 'acknowledged' : 'unacknowledged'];
        const shelved = alarm.shelved_until ? KRN.toMs(alarm.shelved_until) : null;
        if (shelved && shelved > Date.now())
            parts.push(`shelved until ${KRN.clock(shelved)}`);
        return parts.join(', ');
    }

    function row(alarm) {
        const tr = el('tr', 'alarm-row');
        tr.dataset.alarm = String(alarm.id);
        tr.dataset.supply = alarm.supply || '';
        tr.dataset.severity = alarm.severity || '';
        tr.dataset.acknowledged = alarm.acknowledged ? 'true' : 'false';

        const supply = el('td', 'supply');
        const link = el('a', '', alarm.supply);
        link.href = `/supply/${encodeURIComponent(alarm.supply || '')}`;
        supply.append(link);
        const since = KRN.toMs(alarm.since);
        const ack = el('td', 'control-only');
        if (!alarm.acknowledged) {
            const button = el('button', 'ack', 'Acknowledge');
            button.type = 'button';
            button.addEventListener('click', () => acknowledge(String(alarm.id), button));
            ack.append(button);
        }
        tr.append(supply, el('td', 'severity', alarm.severity), el('td', 'since', since ? KRN.when(since) : ''),
                  el('td', 'message', alarm.message || alarm.rule), el('td', 'state', stateText(alarm)), ack);
        return tr;
    }

    async function refresh() {
        let alarms;
        try {
            alarms = await KRN.api('/api/alarms');
            setText(error, '');
        } catch (e) {
            setText(error, `Cannot read the alarms: ${KRN.describeFailure(e)}`);
            return;
        }
        body.replaceChildren(...(alarms || []).map(row));
        none.hidden = body.children.length > 0;
        table.hidden = body.children.length === 0;
        document.getElementById('ack-all').disabled = !(alarms || []).some((a) => !a.acknowledged);
        document.body.dataset.loaded = 'true';
    }

    const refreshSoon = KRN.debounce(() => refresh(), 150);

    async function acknowledge(id, button) {
        if (button)
            button.disabled = true;
        setText(result, '');
        result.dataset.ok = '';
        try {
            const answer = await KRN.api('/api/alarms/acknowledge', {alarm: id});
            const said = KRN.describeResult(answer);
            result.dataset.ok = said.ok ? 'true' : 'false';
            const count = answer && typeof answer.acknowledged === 'number' ? answer.acknowledged : null;
            setText(result, said.ok && !answer?.message
                ? (count === null ? 'Acknowledged.' : `Acknowledged ${count}.`) : said.text);
        } catch (e) {
            result.dataset.ok = 'false';
            setText(result, KRN.describeFailure(e));
        }
        if (button)
            button.disabled = false;
        refresh();
    }

    document.getElementById('ack-all').addEventListener('click', (ev) => acknowledge('', ev.currentTarget));

    KRN.start(() => {
        refresh().then(() =>
            KRN.live((message) => {
                if (message.type === 'alarm' || message.type === 'state')
                    refreshSoon();
            }, refresh));
    });
})();
