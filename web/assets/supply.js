// One supply: its tile, a chart of its readings over a chosen range that the
// live stream continues, its events, the CSV of the range and, on a bench
// that takes settings from the browser, its setpoints and output.
'use strict';

(() => {
    const { el, setText } = KRN;
    const name = decodeURIComponent(window.location.pathname.replace(/\/+$/, '').split('/').pop() || '');
    const error = document.getElementById('load-error');
    const summary = document.getElementById('summary');
    const tile = Tiles.build(name);
    summary.append(tile);
    document.title = `${name} \u2013 KRN Control`;

    // The long ranges come from the recording's coarser tiers, about one
    // window per pixel column; the short ones are the readings themselves.
    const tierPoints = 600;
    const tiered = () => rangeS > 3600;
    let rangeS = 3600;
    let from = 0;
    let to = 0;
    let chart = null;
    let loadSerial = 0;

    const query = (extra) => {
        const params = new URLSearchParams({supply: name, from: String(Math.round(from)), to: String(Math.round(to))});
        for (const [k, v] of Object.entries(extra || {}))
            params.set(k, v);
        return params.toString();
    };

    // Ticks on whole minutes, hours and days of the local clock.
    const tickStep = {900: 120e3, 3600: 600e3, 86400: 3 * 3600e3, 604800: 86400e3};
    function alignTicks(axis) {
        const step = tickStep[rangeS];
        const zone = new Date(axis.min).getTimezoneOffset() * 60e3;
        const ticks = [];
        for (let t = Math.ceil((axis.min - zone) / step) * step + zone; t <= axis.max; t += step)
            ticks.push({value: t});
        axis.ticks = ticks;
    }

    function tickLabel(value) {
        const d = new Date(value);
        const pad = (n) => String(n).padStart(2, '0');
        const hm = `${pad(d.getHours())}:${pad(d.getMinutes())}`;
        if (rangeS > 86400)
            return `${pad(d.getDate())}.${pad(d.getMonth() + 1)}.`;
        return hm;
    }

    function band(axis, colour, fill) {
        return {label: '', yAxisID: axis, data: [], borderWidth: 0, pointRadius: 0, fill,
                borderColor: 'transparent', backgroundColor: `${colour}33`};
    }

    function makeChart() {
        if (typeof Chart === 'undefined') {
            setText(document.getElementById('chart-note'), 'The chart library did not load.');
            return null;
        }
        const style = getComputedStyle(document.body);
        const vColour = style.getPropertyValue('--volt').trim() || '#1f6fd1';
        const aColour = style.getPropertyValue('--amp').trim() || '#d1761f';
        const grid = style.getPropertyValue('--grid').trim() || '#ddd';
        const text = style.getPropertyValue('--muted').trim() || '#555';
        return new Chart(document.getElementById('chart'), {
            type: 'line',
            data: {
                datasets: [
                    {label: 'Voltage (V)', yAxisID: 'v', data: [], borderColor: vColour, backgroundColor: vColour},
                    {label: 'Current (A)', yAxisID: 'a', data: [], borderColor: aColour, backgroundColor: aColour},
                    // A tier's window spans from its least to its greatest reading.
                    band('v', vColour, '+1'), band('v', vColour, false),
                    band('a', aColour, '+1'), band('a', aColour, false),
                ],
            },
            options: {
                animation: false,
                parsing: false,
                normalized: true,
                spanGaps: false,
                maintainAspectRatio: false,
                elements: {point: {radius: 0, hitRadius: 6}, line: {borderWidth: 1.5}},
                interaction: {mode: 'nearest', axis: 'x', intersect: false},
                scales: {
                    x: {type: 'linear', afterBuildTicks: alignTicks,
                        ticks: {callback: tickLabel, maxRotation: 0, autoSkipPadding: 12, color: text, includeBounds: false},
                        grid: {color: grid}},
                    v: {position: 'left', title: {display: true, text: 'V', color: vColour}, ticks: {color: text},
                        grid: {color: grid}},
                    a: {position: 'right', title: {display: true, text: 'A', color: aColour}, ticks: {color: text},
                        grid: {drawOnChartArea: false}},
                },
                plugins: {
                    legend: {labels: {boxWidth: 12, color: text, filter: (item) => item.datasetIndex < 2}},
                    tooltip: {callbacks: {title: (items) => (items.length ? KRN.dateTime(items[0].parsed.x) : '')}},
                },
            },
        });
    }

    // A gap in the readings (no reply) stays a gap in the line.
    function point(t, value) {
        return {x: t, y: typeof value === 'number' && Number.isFinite(value) ? value : null};
    }

    function setCsvLink() {
        const link = document.getElementById('csv-link');
        link.href = `/api/readings?${query()}`;
        link.download = `${name}_${KRN.dateTime(from).replace(/[: ]/g, '-')}.csv`;
    }

    async function loadRange() {
        const serial = ++loadSerial;
        to = Date.now();
        from = to - rangeS * 1000;
        setCsvLink();
        for (const button of document.querySelectorAll('#ranges button'))
            button.setAttribute('aria-pressed', Number(button.dataset.range) === rangeS ? 'true' : 'false');
        document.body.dataset.chart = 'loading';
        let rows = [];
        try {
            rows = (await KRN.api(`/api/readings?${query(tiered() ? {format: 'json', points: String(tierPoints)} : {format: 'json'})}`)) || [];
            setText(document.getElementById('chart-note'), rows.length ? '' : 'No reading recorded in this range.');
        } catch (e) {
            setText(document.getElementById('chart-note'), `Cannot read the recording: ${KRN.describeFailure(e)}`);
        }
        if (serial !== loadSerial)
            return; // a newer range was asked for meanwhile
        if (chart) {
            chart.data.datasets[0].data = rows.map((r) => point(KRN.toMs(r.t), r.v));
            chart.data.datasets[1].data = rows.map((r) => point(KRN.toMs(r.t), r.i));
            const windows = rows.length > 0 && 'v_min' in rows[0];
            for (const [k, key] of [[2, 'v_max'], [3, 'v_min'], [4, 'i_max'], [5, 'i_min']])
                chart.data.datasets[k].data = windows ? rows.map((r) => point(KRN.toMs(r.t), r[key])) : [];
            chart.options.scales.x.min = from;
            chart.options.scales.x.max = to;
            chart.update('none');
        }
        document.body.dataset.chart = 'ready';
        document.body.dataset.points = String(rows.length);
        loadEvents(serial);
    }

    function eventRow(ev) {
        const tr = el('tr', 'event-row');
        const t = KRN.toMs(ev.t);
        tr.dataset.event = ev.event || '';
        tr.append(el('td', 'time', t ? KRN.when(t) : ''), el('td', 'event', ev.event),
                  el('td', 'detail', ev.detail));
        return tr;
    }

    const eventBody = document.querySelector('#events tbody');
    async function loadEvents(serial) {
        let events = [];
        try {
            events = (await KRN.api(`/api/events?${query()}`)) || [];
        } catch (e) {
            setText(error, `Cannot read the events: ${KRN.describeFailure(e)}`);
        }
        if (serial !== loadSerial)
            return;
        // Newest first.
        events.sort((a, b) => (KRN.toMs(b.t) || 0) - (KRN.toMs(a.t) || 0));
        eventBody.replaceChildren(...events.map(eventRow));
        document.getElementById('no-events').hidden = events.length > 0;
    }

    // A live reading continues the chart; the long ranges keep their spacing.
    function addReading(message) {
        if (!chart)
            return;
        const t = KRN.toMs(message.t) || Date.now();
        const v = chart.data.datasets[0].data;
        const a = chart.data.datasets[1].data;
        const spacing = tiered() ? (rangeS * 1000) / tierPoints : 0;
        if (v.length && t - v[v.length - 1].x < spacing)
            return;
        const live = message.status !== 'no_reply';
        v.push(point(t, live ? message.v : null));
        a.push(point(t, live ? message.i : null));
        to = Math.max(to, t);
        from = to - rangeS * 1000;
        for (const set of chart.data.datasets) {
            while (set.data.length && set.data[0].x < from)
                set.data.shift();
        }
        chart.options.scales.x.min = from;
        chart.options.scales.x.max = to;
        chart.update('none');
        document.body.dataset.points = String(v.length);
    }

    let known = null;
    async function refreshSupply() {
        let supplies;
        try {
            supplies = await KRN.api('/api/supplies');
        } catch (e) {
            setText(error, `Cannot read the supply: ${KRN.describeFailure(e)}`);
            return;
        }
        known = (supplies || []).find((s) => s.name === name) || null;
        if (!known) {
            setText(error, `No supply named \u201c${name}\u201d on this bench.`);
            tile.dataset.colour = 'unknown';
            return;
        }
        setText(error, '');
        Tiles.show(tile, known);
        fillSetpoints(false);
        document.body.dataset.loaded = 'true';
    }

    const refreshSoon = KRN.debounce(() => refreshSupply(), 150);

    // The setpoint boxes show the supply's setpoints unless the user types.
    const voltageInput = document.getElementById('set-voltage');
    const currentInput = document.getElementById('set-current');
    function fillSetpoints(force) {
        if (!known)
            return;
        for (const [input, value, decimals] of [[voltageInput, known.voltage, 2], [currentInput, known.current, 3]]) {
            if (typeof value === 'number' && (force || (document.activeElement !== input && !input.dataset.edited)))
                input.value = value.toFixed(decimals);
        }
    }
    for (const input of [voltageInput, currentInput])
        input.addEventListener('input', () => { input.dataset.edited = 'true'; });

    const result = document.getElementById('set-result');
    async function send(setting, button) {
        button.disabled = true;
        setText(result, 'Sending\u2026');
        result.dataset.ok = '';
        try {
            const answer = await KRN.api(`/api/supplies/${encodeURIComponent(name)}/set`, setting);
            const said = KRN.describeResult(answer);
            result.dataset.ok = said.state;
            setText(result, said.text);
        } catch (e) {
            result.dataset.ok = 'false';
            setText(result, e.body && 'ok' in e.body ? KRN.describeResult(e.body).text : KRN.describeFailure(e));
        }
        button.disabled = false;
        delete voltageInput.dataset.edited;
        delete currentInput.dataset.edited;
        await refreshSupply();
        fillSetpoints(true);
    }

    function setting(form, input, key, button) {
        form.addEventListener('submit', (ev) => {
            ev.preventDefault();
            const value = Number(input.value);
            if (input.value.trim() === '' || !Number.isFinite(value)) {
                result.dataset.ok = 'false';
                setText(result, 'Give a number.');
                return;
            }
            send({[key]: value}, button);
        });
    }
    setting(document.getElementById('voltage-form'), voltageInput, 'voltage', document.getElementById('apply-voltage'));
    setting(document.getElementById('current-form'), currentInput, 'current', document.getElementById('apply-current'));
    document.getElementById('output-on').addEventListener('click', (ev) => send({output: true}, ev.currentTarget));
    document.getElementById('output-off').addEventListener('click', (ev) => send({output: false}, ev.currentTarget));

    for (const button of document.querySelectorAll('#ranges button')) {
        button.addEventListener('click', () => {
            rangeS = Number(button.dataset.range);
            loadRange();
        });
    }
    // The download takes the range up to the moment of the click.
    document.getElementById('csv-link').addEventListener('click', () => {
        to = Date.now();
        from = to - rangeS * 1000;
        setCsvLink();
    });

    function onMessage(message) {
        if (message.supply !== name)
            return;
        if (message.type === 'reading')
            addReading(message);
        if (message.type === 'state' && 'state_colour' in message) {
            known = message;
            fillSetpoints(false);
        }
        if (message.type === 'event') {
            eventBody.prepend(eventRow(message));
            document.getElementById('no-events').hidden = true;
        }
        if (Tiles.apply(tile, message))
            refreshSoon();
    }

    KRN.start((session) => {
        document.getElementById('controls').hidden = !session.control;
        chart = chart || makeChart();
        refreshSupply().then(loadRange).then(() => KRN.live(onMessage, refreshSupply));
    });
})();
