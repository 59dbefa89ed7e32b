// A supply as a tile: the bench page shows one per supply, the supply page
// one for its own. Every outside text goes in through textContent.
'use strict';

const Tiles = (() => {
    const { el, setText, num } = KRN;

    function build(name) {
        const tile = el('article', 'tile');
        tile.dataset.supply = name;
        tile.dataset.colour = 'ok';

        const head = el('header', 'tile-head');
        const link = el('a', 'name', name);
        link.href = `/supply/${encodeURIComponent(name)}`;
        head.append(link, el('span', 'output'));

        const values = el('div', 'values');
        for (const [cls, unit] of [['v', 'V'], ['a', 'A'], ['w', 'W']]) {
            const cell = el('div', 'value');
            cell.append(el('span', cls, '\u2014'), el('span', 'unit', unit));
            values.append(cell);
        }

        tile.append(head, el('div', 'location'), el('div', 'description'), values, el('div', 'link'),
                    el('ul', 'alarms'));
        return tile;
    }

    function showReading(tile, reading) {
        const fresh = reading && reading.status !== 'no_reply';
        setText(tile.querySelector('.v'), fresh ? num(reading.v, 2) : '\u2014');
        setText(tile.querySelector('.a'), fresh ? num(reading.i, 3) : '\u2014');
        setText(tile.querySelector('.w'), fresh ? num(reading.p, 2) : '\u2014');
        if (reading && reading.t !== undefined)
            tile.dataset.readingT = String(reading.t);
        tile.dataset.reading = reading ? (fresh ? 'ok' : 'no_reply') : 'none';
    }

    function showOutput(tile, output) {
        const node = tile.querySelector('.output');
        node.dataset.output = output === true ? 'on' : output === false ? 'off' : 'unknown';
        setText(node, output === true ? 'Output on' : output === false ? 'Output off' : 'Output ?');
    }

    function showAlarms(tile, alarms) {
        const list = tile.querySelector('.alarms');
        list.replaceChildren();
        for (const alarm of alarms || []) {
            const item = el('li', 'alarm', alarm.message || alarm.rule || 'alarm');
            item.dataset.severity = alarm.severity || '';
            if (alarm.acknowledged)
                item.classList.add('acknowledged');
            list.append(item);
        }
        tile.dataset.alarms = String((alarms || []).length);
    }

    // The whole tile from one /api/supplies object.
    function show(tile, supply) {
        setText(tile.querySelector('.location'), supply.location);
        setText(tile.querySelector('.description'), supply.description);
        const title = [supply.model, supply.address].filter(Boolean).join(' \u00b7 ');
        tile.title = title;
        // A view asked for before a live reading came may answer after it.
        const shown = Number(tile.dataset.readingT || 0);
        if ('reading' in supply && !(supply.reading && Number(supply.reading.t) < shown))
            showReading(tile, supply.reading);
        showOutput(tile, supply.output);
        setText(tile.querySelector('.link'), supply.link_text || supply.link || '');
        tile.querySelector('.link').dataset.link = supply.link || '';
        showAlarms(tile, supply.alarms);
        tile.dataset.colour = supply.state_colour || 'ok';
    }

    // A live message for this tile. Says whether the tile needs the server's
    // full view again (its link text, colour or alarm list changed).
    function apply(tile, message) {
        switch (message.type) {
        case 'reading': {
            // A link that goes quiet or comes back changes the link text and colour.
            const before = tile.dataset.reading;
            showReading(tile, message);
            return before !== tile.dataset.reading;
        }
        case 'state':
            // The supply's whole view; an older server sends the state fields only.
            if ('state_colour' in message) {
                show(tile, message);
                return false;
            }
            if ('output' in message)
                showOutput(tile, message.output);
            return true;
        case 'alarm':
            // An open alarm shows at once; the supply's whole view follows.
            if (message.open !== false)
                tile.dataset.colour = 'red';
            return true;
        default:
            return true;
        }
    }

    return {build, show, apply};
})();
