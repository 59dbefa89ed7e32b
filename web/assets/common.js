// Shared by every page: the session and log-in box, JSON requests, the live
// socket with its polling fallback, and the small helpers that put outside
// text into the page as text only.
'use strict';

const KRN = (() => {
    // An element with a class and a text, the text never parsed as markup.
    function el(tag, className, text) {
        const e = document.createElement(tag);
        if (className)
            e.className = className;
        if (text !== undefined && text !== null)
            e.textContent = String(text);
        return e;
    }

    function setText(node, text) {
        if (node)
            node.textContent = text === undefined || text === null ? '' : String(text);
    }

    function num(value, decimals) {
        return typeof value === 'number' && Number.isFinite(value) ? value.toFixed(decimals) : '\u2014';
    }

    const pad = (n) => String(n).padStart(2, '0');

    function clock(ms) {
        const d = new Date(ms);
        return `${pad(d.getHours())}:${pad(d.getMinutes())}:${pad(d.getSeconds())}`;
    }

    function dateTime(ms) {
        const d = new Date(ms);
        return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())} ${clock(ms)}`;
    }

    // The clock alone for today, with the date before it otherwise.
    function when(ms) {
        return new Date(ms).toDateString() === new Date().toDateString() ? clock(ms) : dateTime(ms);
    }

    // A time from the server: milliseconds, or an ISO text.
    function toMs(t) {
        if (typeof t === 'number')
            return t;
        const parsed = Date.parse(t);
        return Number.isNaN(parsed) ? null : parsed;
    }

    class HttpError extends Error {
        constructor(status, body) {
            super((body && body.message) || `HTTP ${status}`);
            this.status = status;
            this.body = body;
        }
    }

    // JSON in, JSON out; the session cookie goes along, nothing else does.
    async function api(path, body) {
        const init = {credentials: 'same-origin', headers: {Accept: 'application/json'}, cache: 'no-store'};
        if (body !== undefined) {
            init.method = 'POST';
            init.headers['Content-Type'] = 'application/json';
            init.body = JSON.stringify(body);
        }
        const response = await fetch(path, init);
        const text = await response.text();
        let data = null;
        if (text) {
            try {
                data = JSON.parse(text);
            } catch (e) {
                data = {message: text.slice(0, 200)};
            }
        }
        if (!response.ok)
            throw new HttpError(response.status, data);
        return data;
    }

    // The session: asks for the token when the server wants one. `ready` runs
    // once access is there, and again after each log-in.
    const session = {auth_required: false, authenticated: true, control: false};

    async function loadSession() {
        try {
            Object.assign(session, await api('/api/session'));
        } catch (e) {
            // An older server without a session: reading is open, acting is not.
            session.control = false;
        }
        document.body.dataset.control = session.control ? 'on' : 'off';
        return session;
    }

    function needsLogin() {
        return session.auth_required && !session.authenticated;
    }

    // The bar and the log-in box every page has, ahead of its content.
    function frame() {
        const page = document.body.dataset.page;
        const bar = el('header', 'bar');
        const nav = el('nav');
        for (const [href, text, id, which] of [['/', 'KRN bench', 'nav-bench', 'bench'],
                                              ['/alarms', 'Alarms', 'nav-alarms', 'alarms']]) {
            const a = el('a', which === 'bench' ? 'brand' : '', text);
            a.href = href;
            a.id = id;
            if (page === which)
                a.setAttribute('aria-current', 'page');
            nav.append(a);
        }
        const status = el('span', '', 'Connecting');
        status.id = 'live-status';
        status.dataset.state = 'connecting';
        const logout = el('button', '', 'Log out');
        logout.type = 'button';
        logout.id = 'logout';
        logout.hidden = true;
        bar.append(nav, status, logout);

        const box = el('section', 'login');
        box.id = 'login';
        box.hidden = true;
        const form = el('form');
        form.id = 'login-form';
        const label = el('label', '', 'This bench asks for its access token.');
        label.htmlFor = 'token';
        const input = el('input');
        Object.assign(input, {id: 'token', name: 'token', type: 'password', autocomplete: 'off', required: true});
        const submit = el('button', '', 'Log in');
        Object.assign(submit, {type: 'submit', id: 'login-submit'});
        const error = el('p', 'error');
        error.id = 'login-error';
        error.setAttribute('role', 'alert');
        form.append(label, input, submit, error);
        box.append(form);
        document.body.prepend(bar, box);
    }

    // Runs `fn` once, shortly after the last of a burst of calls.
    function debounce(fn, ms) {
        let timer = null;
        return () => {
            if (!timer)
                timer = window.setTimeout(() => {
                    timer = null;
                    fn();
                }, ms);
        };
    }

    function start(ready) {
        frame();
        const box = document.getElementById('login');
        const form = document.getElementById('login-form');
        const input = document.getElementById('token');
        const error = document.getElementById('login-error');
        const logout = document.getElementById('logout');

        const showState = () => {
            const locked = needsLogin();
            box.hidden = !locked;
            document.getElementById('content').hidden = locked;
            if (logout)
                logout.hidden = !(session.auth_required && session.authenticated);
            if (locked)
                input.focus();
        };

        form.addEventListener('submit', async (ev) => {
            ev.preventDefault();
            setText(error, '');
            const token = input.value;
            input.value = '';
            try {
                await api('/api/login', {token});
            } catch (e) {
                setText(error, e.status === 401 ? 'Wrong token.' : `Log-in failed: ${e.message}`);
                input.focus();
                return;
            }
            await loadSession();
            showState();
            if (!needsLogin())
                ready(session);
        });

        if (logout) {
            logout.addEventListener('click', async () => {
                try {
                    await api('/api/logout', {});
                } catch (e) {
                    // Logged out already.
                }
                window.location.reload();
            });
        }

        loadSession().then(() => {
            showState();
            if (!needsLogin())
                ready(session);
        });
    }

    // The live stream. Reconnects with a growing pause; while the socket is
    // down `poll` (if given) runs every second so the page stays current.
    function live(onMessage, poll) {
        const status = document.getElementById('live-status');
        let delay = 500;
        let pollTimer = null;
        let socket = null;

        const show = (state, text) => {
            if (!status)
                return;
            status.dataset.state = state;
            status.textContent = text;
        };

        const startPolling = () => {
            if (poll && !pollTimer) {
                pollTimer = window.setInterval(poll, 1000);
                poll();
            }
        };
        const stopPolling = () => {
            if (pollTimer) {
                window.clearInterval(pollTimer);
                pollTimer = null;
            }
        };

        const connect = () => {
            const scheme = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
            try {
                socket = new WebSocket(`${scheme}//${window.location.host}/api/live`);
            } catch (e) {
                retry();
                return;
            }
            socket.addEventListener('open', () => {
                delay = 500;
                stopPolling();
                show('live', 'Live');
                // What happened while the socket was down.
                if (poll)
                    poll();
            });
            socket.addEventListener('message', (ev) => {
                let message;
                try {
                    message = JSON.parse(ev.data);
                } catch (e) {
                    return;
                }
                if (message && typeof message === 'object')
                    onMessage(message);
            });
            socket.addEventListener('close', retry);
        };

        let retrying = false;
        function retry() {
            if (retrying)
                return;
            retrying = true;
            socket = null;
            show('polling', poll ? 'Reconnecting (polling meanwhile)' : 'Reconnecting');
            startPolling();
            window.setTimeout(() => {
                retrying = false;
                connect();
            }, delay);
            delay = Math.min(delay * 2, 15000);
        }

        connect();
    }

    // Sends one setting and says what became of it.
    // What became of a setting: `state` true (done), partly (clamped and
    // sent) or false (refused, nothing done).
    function describeResult(result) {
        if (!result)
            return {ok: false, state: 'false', text: 'No answer.'};
        const parts = [];
        if (result.message)
            parts.push(result.message);
        if (result.error && !String(result.message || '').includes(String(result.error)))
            parts.push(`(${result.error})`);
        const ok = result.ok !== false;
        const applied = 'applied' in result ? result.applied === true : ok;
        const state = ok && !result.error ? 'true' : applied ? 'partly' : 'false';
        if (!parts.length)
            parts.push(ok ? 'Done.' : 'Refused.');
        else if (state === 'true' && !result.message)
            parts.unshift('Done.');
        if (state === 'false' && !/refus/i.test(parts[0]))
            parts.unshift('Refused:');
        return {ok: state !== 'false', state, text: parts.join(' ')};
    }

    function describeFailure(e) {
        if (e.status === 403)
            return (e.body && e.body.message) || 'Refused: this bench takes no settings from the browser.';
        if (e.status === 401)
            return 'Refused: log in with the token first.';
        if (e.body && e.body.message)
            return `Refused: ${e.body.message}`;
        return `Failed: ${e.message}`;
    }

    return {el, setText, debounce, num, clock, dateTime, when, toMs, api, session, start, live, describeResult, describeFailure};
})();
