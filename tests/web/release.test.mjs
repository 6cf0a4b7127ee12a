// A new release against the browser's HTTP cache, in Chromium and Firefox
// ESR. Two releases, A and B, are built from the page's sources (each file
// marked with its release: every script records it as it runs, the style
// sheet sets it, so that every file differs and the page can tell what it
// runs), and a server of the test's own serves A, then B, with the cache
// headers of each case. A returning user must see B whole
// (never a file of A with one of B) at the second and third visits, or,
// where B's worker arrived while answers were being given, keep A whole
// with the answers and be told, and get B at the next visit. Caches of
// other sites on the same origin survive. Two builds of one release are
// the same bytes (the icons included).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { launch, newPage, until } from './harness.mjs';

const sources = process.env.POCHERKON_WEB_SOURCES ?? new URL('../../web/', import.meta.url).pathname;
const env = (name) => {
    if (!process.env[name]) throw new Error(`${name} is not set (the web preset's CTest sets it)`);
    return process.env[name];
};
const work = mkdtempSync(join(tmpdir(), 'pocherkon-release-'));

// A WebAssembly custom section: it changes the file's bytes, not its code.
function customSection(text) {
    const name = Buffer.from('release');
    const body = Buffer.concat([Buffer.from([name.length]), name, Buffer.from(text)]);
    return Buffer.concat([Buffer.from([0, body.length]), body]);
}

function buildRelease(label, out) {
    const src = join(work, `${label}-src`);
    const module = join(work, `${label}-module`);
    const measure = join(work, `${label}-measure`);
    cpSync(sources, src, { recursive: true });
    cpSync(env('POCHERKON_WEB_MODULE'), module, { recursive: true });
    cpSync(env('POCHERKON_WEB_MEASURE_MODULE'), measure, { recursive: true });
    const mark = `release ${label}`;
    const script = (name) => `\n;(globalThis.releases ??= {})[${JSON.stringify(name)}] = '${label}';\n`;
    for (const name of readdirSync(src)) {
        const file = join(src, name);
        if (name.endsWith('.js')) appendFileSync(file, script(name));
        else if (name.endsWith('.css')) appendFileSync(file, `\n:root { --release-${name.replace('.css', '')}: ${label}; }\n`);
        else if (name.endsWith('.svg')) appendFileSync(file, `<!-- ${mark} -->`);
        else if (name.endsWith('.html')) writeFileSync(file, readFileSync(file, 'utf8').replace('</body>', `<!-- ${mark} -->\n</body>`));
    }
    appendFileSync(join(module, 'pocherkon.js'), script('pocherkon.js'));
    appendFileSync(join(module, 'pocherkon.wasm'), customSection(mark));
    appendFileSync(join(measure, 'measure.js'), script('measure.js'));
    appendFileSync(join(measure, 'measure.wasm'), customSection(mark));
    execFileSync(
        process.execPath,
        [
            join(src, 'build_site.mjs'),
            ...['--tables', env('POCHERKON_WEB_TABLES'), '--module', module, '--single', env('POCHERKON_WEB_SINGLE')],
            ...['--rsvg', env('POCHERKON_RSVG_CONVERT'), '--sources', src, '--out', out],
            ...['--measure-tables', env('POCHERKON_WEB_MEASURE'), '--measure-module', measure],
            ...['--measure-single', env('POCHERKON_WEB_MEASURE_SINGLE')],
        ],
        { stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, NODE_PATH: '' } },
    );
    return out;
}

const types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm',
    '.svg': 'image/svg+xml',
    '.png': 'image/png',
    '.webmanifest': 'application/manifest+json',
};
const longAgo = new Date(Date.now() - 365 * 24 * 3600 * 1000).toUTCString();

// Serves `state.release`'s folder with `state.headers(name)`'s headers; the
// worker's script waits while `state.holdWorker` is a promise. Each request
// goes in `state.requests`, marked when it asked past every cache.
async function serveReleases(folders, state) {
    const server = createServer(async (request, response) => {
        let name = decodeURIComponent(new URL(request.url, 'http://x').pathname).slice(1) || 'index.html';
        state.requests.push({ name, reload: /no-cache/.test(request.headers['cache-control'] ?? request.headers.pragma ?? '') });
        if (name === 'sw.js' && state.holdWorker) await state.holdWorker;
        const root = folders[state.release];
        const file = resolve(root, name);
        let body;
        try {
            if (!file.startsWith(root + '/')) throw new Error();
            body = readFileSync(file);
        } catch {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', ...state.headers(name) });
        response.end(body);
    });
    await new Promise((done) => server.listen(0, '127.0.0.1', done));
    return { origin: `http://127.0.0.1:${server.address().port}`, close: () => new Promise((done) => server.close(done)) };
}

// Ordinary file dates: A's files a year old, so the browser may keep them
// without asking (heuristic freshness); B's new.
const fileDates = (release) => (name) => ({ 'Last-Modified': release === 'A' ? longAgo : new Date().toUTCString() });
const cases = [
    { name: 'stale', headers: { A: fileDates('A'), B: fileDates('B') }, fresh: true },
    // Only the page and its style sheet of A still fresh in the HTTP cache.
    {
        name: 'partly stale',
        headers: {
            A: (name) => (/\.(html|css)$/.test(name) || name === '' ? fileDates('A')(name) : { 'Cache-Control': 'no-cache' }),
            B: fileDates('B'),
        },
    },
    // B's worker arrives while the user is answering: A stays, whole.
    { name: 'answering', headers: { A: fileDates('A'), B: fileDates('B') }, answering: true, fresh: true },
];

// Every response a tab gets, grouped by the document it belongs to: a new
// group starts with each document of the main frame.
function record(page) {
    const documents = [];
    page.on('response', (response) => {
        const request = response.request();
        const path = new URL(response.url()).pathname;
        if (request.resourceType() === 'document' && request.frame() === page.mainFrame()) documents.push([]);
        if (!documents.length || response.status() !== 200) return;
        documents.at(-1).push({ path, body: response.buffer().catch(() => null) });
    });
    return documents;
}

// The files of the last document's group that differ between the
// releases: each must be `release`'s; the page, its style, its scripts and
// the WebAssembly must all be there.
async function assertServed(documents, folders, release, what) {
    const other = release === 'A' ? 'B' : 'A';
    const seen = new Set();
    for (const { path, body } of documents.at(-1) ?? []) {
        const name = path.slice(1) || 'index.html';
        let mine, theirs;
        try {
            mine = readFileSync(join(folders[release], name));
            theirs = readFileSync(join(folders[other], name));
        } catch {
            continue;
        }
        if (mine.equals(theirs)) continue;
        const got = await body;
        assert.ok(got, `${what}: ${name} has a body`);
        assert.ok(got.equals(mine), `${what}: ${name} is release ${release}'s${got.equals(theirs) ? `, not ${other}'s` : ''}`);
        seen.add(name);
    }
    for (const name of ['index.html', 'style.css', 'app.js', 'core.js', 'pocherkon.js', 'pocherkon.wasm'])
        assert.ok(seen.has(name), `${what}: ${name} was loaded (${[...seen].join(', ')})`);
}

// Whether the tab shows `release`, ready; false while it is reloading.
const shows = (page, release) =>
    page
        .evaluate(
            (mark) => document.documentElement?.dataset.ready === '1' && Boolean(document.body?.innerHTML.includes(mark)),
            `<!-- release ${release} -->`,
        )
        .catch((error) => {
            if (/context|navigat|realm|frame/i.test(error.message)) return false;
            throw error;
        });

// What the sample pane loads only when a sample is first added.
const later = ['sample.js', 'sample-view.css', 'measure_worker.js', 'measure.js', 'measure.wasm'];

// What the page itself runs: the release its page, style sheet and every
// script it ran are marked with; and what it would be served now: the
// WebAssembly, and what the sample pane loads later.
async function assertRuns(page, folders, release, what) {
    const runs = await page.evaluate(
        async (names) => ({
            page: document.body.innerHTML.match(/<!-- release (.) -->/)?.[1],
            style: getComputedStyle(document.documentElement).getPropertyValue('--release-style').trim(),
            scripts: globalThis.releases ?? {},
            served: await Promise.all(names.map(async (name) => [...new Uint8Array(await (await fetch(name)).arrayBuffer())])),
        }),
        ['pocherkon.wasm', ...later],
    );
    const scripts = readdirSync(folders[release]).filter(
        (name) => name.endsWith('.js') && name !== 'sw.js' && !name.startsWith('local-') && !later.includes(name),
    );
    assert.deepEqual(
        { page: runs.page, style: runs.style, scripts: runs.scripts },
        { page: release, style: release, scripts: Object.fromEntries(scripts.map((name) => [name, release])) },
        `${what}: all of release ${release}`,
    );
    ['pocherkon.wasm', ...later].forEach((name, i) =>
        assert.ok(Buffer.from(runs.served[i]).equals(readFileSync(join(folders[release], name))), `${what}: release ${release}'s ${name}`),
    );
}

// Each engine with a profile of its own; only Chromium gives the bodies of
// what its service worker served.
const profiles = join(work, 'profiles');
const engines = [
    {
        name: 'Chromium',
        bodies: true,
        start: async () => {
            const { browser, close } = await launch();
            return { newPage: () => newPage(browser), close };
        },
    },
    {
        name: 'Firefox',
        bodies: false,
        start: async () => {
            const browser = await puppeteer.launch({
                browser: 'firefox',
                executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
                headless: true,
                userDataDir: mkdtempSync(join(profiles, 'firefox-')),
                timeout: 120000,
                protocolTimeout: 120000,
            });
            return { newPage: () => browser.newPage(), close: () => browser.close() };
        },
    },
];
const notice = (page) => page.$eval('#Notice', (n) => (n.hidden ? '' : n.textContent));

try {
    const folders = { A: buildRelease('A', join(work, 'A')), B: buildRelease('B', join(work, 'B')) };
    const again = buildRelease('A', join(work, 'A-again'));
    for (const name of readdirSync(folders.A))
        assert.ok(readFileSync(join(folders.A, name)).equals(readFileSync(join(again, name))), `two builds of ${name} are the same bytes`);

    const createCore = (await import(env('POCHERKON_WEB_TABLES'))).default;
    const core = await createCore({ wasmBinary: readFileSync(env('POCHERKON_WEB_TABLES').replace(/\.js$/, '.wasm')) });
    const { captions } = core.tables();

    mkdirSync(profiles);
    for (const engine of engines)
    for (const scenario of cases.map((c) => ({ ...c, name: `${engine.name}, ${c.name}` }))) {
        const state = { release: 'A', headers: (name) => scenario.headers[state.release](name), holdWorker: null, requests: [] };
        const server = await serveReleases(folders, state);
        const browser = await engine.start();
        try {
            const visit = async () => {
                const page = await browser.newPage();
                const documents = engine.bodies ? record(page) : null;
                await page.goto(server.origin + '/', { waitUntil: 'load' });
                return { page, documents };
            };
            const assertWhole = async ({ page, documents }, release, what) => {
                await assertRuns(page, folders, release, what);
                if (engine.bodies) await assertServed(documents, folders, release, what);
            };

            // First visit: A, kept by its worker. Beside it, caches of other
            // sites on this origin, one of them another copy of this program.
            const first = await visit();
            await until(() => shows(first.page, 'A'), `${scenario.name}: the first visit shows A`);
            await until(
                () => first.page.evaluate(async () => Boolean((await navigator.serviceWorker.ready).active && navigator.serviceWorker.controller)),
                `${scenario.name}: the worker to take the first visit`,
            );
            const others = [`another site's`, `pocherkon ${server.origin}/elsewhere/ 0123456789abcdef`];
            await first.page.evaluate(async (names) => {
                for (const name of names) await (await caches.open(name)).put('/kept', new Response(name));
            }, others);
            await assertWhole(first, 'A', `${scenario.name}, first visit`);
            await first.page.close();
            // Where all of A may be kept without asking, the worker took the
            // page's own copies: nothing came twice (but the icon, which the
            // browser fetches for its tab on its own, past the page's cache).
            if (scenario.fresh) {
                const asked = state.requests.map(({ name }) => name).filter((name) => name !== 'icon.svg');
                const twice = asked.filter((name, i) => asked.indexOf(name) !== i);
                assert.deepEqual([...new Set(twice)], [], `${scenario.name}: files the first visit fetched twice`);
            }

            state.release = 'B';
            state.requests.length = 0;
            let letWorkerThrough;
            if (scenario.answering) state.holdWorker = new Promise((done) => (letWorkerThrough = done));

            const second = await visit();
            if (scenario.answering) {
                await until(() => shows(second.page, 'A'), `${scenario.name}: the second visit opens from A's copy`);
                await second.page.click('#RG4 input[value="0"]');
                state.holdWorker = null;
                letWorkerThrough();
                await until(async () => (await notice(second.page)) === captions.ReleaseWaiting, `${scenario.name}: the word that B comes next visit`);
                assert.ok(await shows(second.page, 'A'), `${scenario.name}: the page stays on A`);
                assert.equal(await second.page.$eval('#RG4 input[value="0"]', (i) => i.checked), true, 'the answer is kept');
                // What the page asks for later (the WebAssembly again, here)
                // still comes from its release.
                await assertWhole(second, 'A', `${scenario.name}, second visit`);
            } else {
                await until(() => shows(second.page, 'B'), `${scenario.name}: the second visit shows B`);
                await assertWhole(second, 'B', `${scenario.name}, second visit`);
                assert.equal(await notice(second.page), captions.ReleaseOpened, `${scenario.name}: the user is told`);
            }
            await second.page.close();

            const third = await visit();
            await until(() => shows(third.page, 'B'), `${scenario.name}: the third visit shows B`);
            await assertWhole(third, 'B', `${scenario.name}, third visit`);
            // B's worker found A's copies in the HTTP cache, told them by
            // their digests and fetched each again past every cache (all but
            // those the page names with their digest: B's come under new
            // addresses).
            const reloaded = new Set(state.requests.filter((r) => r.reload).map((r) => r.name));
            const renamed = [...readFileSync(join(folders.B, 'sw.js'), 'utf8').matchAll(/"([^"?]+)\?[0-9a-f]+"/g)].map((m) => m[1]);
            assert.ok(renamed.includes('style.css'), `${scenario.name}: the style sheet under its digest (${renamed})`);
            const heldOfA = readdirSync(folders.B).filter(
                (name) =>
                    !/^local-|\.png$|^sw\.js$/.test(name) &&
                    !renamed.includes(name) &&
                    'Last-Modified' in scenario.headers.A(name) &&
                    !readFileSync(join(folders.A, name)).equals(readFileSync(join(folders.B, name))),
            );
            assert.ok(heldOfA.includes('index.html'), `${scenario.name}: A's page kept in the HTTP cache`);
            assert.deepEqual(heldOfA.filter((name) => !reloaded.has(name)), [], `${scenario.name}: A's copies B's worker did not fetch again`);
            const names = await third.page.evaluate(() => caches.keys());
            for (const name of others) assert.ok(names.includes(name), `${scenario.name}: "${name}" survives`);
            const own = names.filter((n) => n.startsWith(`pocherkon ${server.origin}/ `));
            assert.equal(own.length, 1, `${scenario.name}: one copy of this program's release left (${own})`);
            await third.page.close();
            console.log(`ok ${scenario.name}`);
        } finally {
            await browser.close();
            await server.close();
        }
    }
} finally {
    rmSync(work, { recursive: true, force: true });
}
