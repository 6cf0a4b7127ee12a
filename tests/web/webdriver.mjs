// Just enough of W3C WebDriver over HTTP to drive a browser through its
// driver program (WebKitWebDriver): start the driver on a free port, open a
// session, navigate, run scripts, click elements, end it all.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { createServer } from 'node:net';
import { until } from './harness.mjs';

// Debian installs it with the library, under the architecture's folder.
export function miniBrowser() {
    if (process.env.WEBKIT_MINIBROWSER) return process.env.WEBKIT_MINIBROWSER;
    for (const arch of readdirSync('/usr/lib').filter((name) => name.endsWith('-linux-gnu'))) {
        for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0']) {
            const folder = join('/usr/lib', arch, api);
            try {
                if (readdirSync(folder).includes('MiniBrowser')) return join(folder, 'MiniBrowser');
            } catch {
                // not this one
            }
        }
    }
    throw new Error('no MiniBrowser under /usr/lib/*/webkit2gtk-4.*/ (Debian package libwebkit2gtk-4.1-0)');
}

// The name under which WebDriver hands over an element reference.
const elementKey = 'element-6066-11e4-a52e-4f735466cecf';

function freePort() {
    return new Promise((resolve, reject) => {
        const probe = createServer();
        probe.on('error', reject);
        probe.listen(0, '127.0.0.1', () => {
            const { port } = probe.address();
            probe.close(() => resolve(port));
        });
    });
}

// Every process below `root`, from /proc: the browser a driver starts and
// the browser's own helpers, which outlive a deleted session.
function descendants(root) {
    const parents = new Map();
    for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
        try {
            // "pid (comm) state ppid ...": comm may hold spaces and brackets.
            const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
            parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
        } catch {
            // gone meanwhile
        }
    }
    const found = [];
    for (let wave = [root]; wave.length; ) {
        wave = [...parents].filter(([, parent]) => wave.includes(parent)).map(([pid]) => pid);
        found.push(...wave);
    }
    return found;
}

function alive(pid) {
    try {
        process.kill(pid, 0);
        return true;
    } catch {
        return false;
    }
}

// Starts `driver` and waits until it answers; a port taken in between by
// someone else ends the driver at once, and another is tried.
async function startDriver(driver, env) {
    for (let attempt = 1; ; attempt++) {
        const port = await freePort();
        const child = spawn(driver, [`--port=${port}`], { env, stdio: ['ignore', 'inherit', 'inherit'] });
        let exited = null;
        child.on('exit', (code, signal) => (exited = signal ?? code));
        child.on('error', (error) => (exited = error.message));
        const base = `http://127.0.0.1:${port}`;
        try {
            await until(async () => {
                if (exited !== null) return true;
                try {
                    return (await fetch(`${base}/status`)).ok;
                } catch {
                    return false;
                }
            }, `${driver} to answer on port ${port}`);
        } catch (error) {
            child.kill();
            throw error;
        }
        if (exited === null) return { child, base };
        if (attempt === 3) throw new Error(`${driver} ended (${exited}) on three ports in turn`);
    }
}

export async function startSession(driver, capabilities, env = process.env) {
    const { child, base } = await startDriver(driver, env);
    const ended = new Promise((resolve) => child.on('exit', resolve));
    let session = null;
    const call = async (method, path, body) => {
        const response = await fetch(base + path, {
            method,
            headers: { 'Content-Type': 'application/json; charset=utf-8' },
            body: body === undefined ? undefined : JSON.stringify(body),
        });
        const answer = await response.json();
        if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(answer.value ?? answer)}`);
        return answer.value;
    };
    // The browser is ended too: it stays up after its session is deleted.
    const stop = async () => {
        const started = descendants(child.pid);
        try {
            if (session) await call('DELETE', `/session/${session.sessionId}`);
        } finally {
            child.kill();
            await ended;
            for (const pid of started.filter(alive)) process.kill(pid, 'SIGTERM');
            await until(() => !started.some(alive), "the browser's processes to end");
        }
    };
    try {
        session = await call('POST', '/session', { capabilities: { alwaysMatch: capabilities } });
    } catch (error) {
        await stop();
        throw error;
    }
    const at = (path) => `/session/${session.sessionId}${path}`;
    return {
        capabilities: session.capabilities,
        open: (url) => call('POST', at('/url'), { url }),
        run: (fn, ...args) => call('POST', at('/execute/sync'), { script: `return (${fn}).apply(null, arguments);`, args }),
        click: async (selector) => {
            const element = await call('POST', at('/element'), { using: 'css selector', value: selector });
            await call('POST', at(`/element/${element[elementKey]}/click`), {});
        },
        // The text the page shows in `selector`'s element, as the user sees it.
        text: async (selector = 'body') => {
            const element = await call('POST', at('/element'), { using: 'css selector', value: selector });
            return call('GET', at(`/element/${element[elementKey]}/text`));
        },
        stop,
    };
}
