// The bench page: every supply as a tile, kept current from the live stream.
'use strict';

(() => {
    const grid = document.getElementById('tiles');
    const empty = document.getElementById('no-supplies');
    const error = document.getElementById('load-error');
    const tiles = new Map();

    async function refresh() {
        let supplies;
        try {
            supplies = await KRN.api('/api/supplies');
            KRN.setText(error, '');
        } catch (e) {
            KRN.setText(error, `Cannot read the supplies: ${KRN.describeFailure(e)}`);
            return;
        }
        const seen = new Set();
        for (const supply of supplies || []) {
            seen.add(supply.name);
            let tile = tiles.get(supply.name);
            if (!tile) {
                tile = Tiles.build(supply.name);
                tiles.set(supply.name, tile);
            }
            grid.append(tile); // keeps the server's order
            Tiles.show(tile, supply);
        }
        for (const [name, tile] of tiles) {
            if (!seen.has(name)) {
                tile.remove();
                tiles.delete(name);
            }
        }
        empty.hidden = tiles.size > 0;
        if (document.body.dataset.loaded !== 'true')
            performance.mark('krn-loaded'); // the page-load figure ends here
        document.body.dataset.loaded = 'true';
    }

    // Several changes in a burst cost one request.
    const refreshSoon = KRN.debounce(() => refresh(), 150);

    function onMessage(message) {
        const tile = tiles.get(message.supply);
        if (!tile) {
            if (message.supply)
                refreshSoon();
            return;
        }
        if (Tiles.apply(tile, message))
            refreshSoon();
    }

    KRN.start(() => {
        refresh().then(() => KRN.live(onMessage, refresh));
    });
})();
