// The web page against a bare static page with the same form and no script,
// in one run, in headless Chromium:
//  - the time from navigation to the first frame that shows the whole form,
//    and its ratio to the bare page's (goal: at most 1.3×), with the
//    processor slowed down 4× as on a phone, the HTTP cache off and the
//    service worker bypassed, each load in a fresh browser context;
//  - the bytes a first visit brings, gzip-compressed as a static host would
//    send them (goal: at most 150 KB): one more load in a fresh context, as
//    a new user's browser makes it (empty HTTP cache, on; the service
//    worker installed with its copy for offline use), from a server that
//    sends dates and entity tags and answers 304 to a request for a copy
//    the browser holds, as static hosts do.
//
//   node bench/web/first_frame.mjs [--runs N] [--site DIR]
//
// The site is build/web/site unless given (cmake --build --preset web), and
// the browser tests' packages must be installed (tests/web/install_packages.sh).
//
// The whole form is shown when every piece of its text has been painted: a
// script run before the page's own marks every element of the form for
// Element Timing as the parser adds it, and the time is the latest first
// paint (presentation time) among them, once every text of the form, each
// legend and label, has one. Both pages carry that same small script.
import { gzipSync } from 'node:zlib';
import { cpSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const options = { runs: 15, site: resolve(here, '../../build/web/site') };
for (let i = 2; i < process.argv.length; i += 2) {
    const [name, value] = [process.argv[i], process.argv[i + 1]];
    if (name === '--runs' && Number(value) > 0) options.runs = Number(value);
    else if (name === '--site' && value) options.site = resolve(value);
    else {
        console.error('usage: first_frame.mjs [--runs N] [--site DIR]');
        process.exit(2);
    }
}
process.env.POCHERKON_WEB_SITE = options.site;
const { launch, serve, until } = await import('../../tests/web/harness.mjs');

// The bare page: the built page's form as it is, with nothing around it.
const index = readFileSync(join(options.site, 'index.html'), 'utf8');
const form = index.match(/<form id="questionnaire"[\s\S]*?<\/form>/)?.[0];
const title = index.match(/<title>[\s\S]*?<\/title>/)?.[0] ?? '';
if (!form) throw new Error(`no <form id="questionnaire"> in ${options.site}/index.html`);
const root = mkdtempSync(join(tmpdir(), 'pocherkon-bench-'));
cpSync(options.site, root, { recursive: true });
writeFileSync(join(root, 'bare.html'), `<!doctype html>\n<html lang="ru">\n<meta charset="utf-8">\n${title}\n${form}\n</html>\n`);

// Run before each page's own scripts.
const watcher = () => {
    const painted = new Map();
    window.__painted = painted;
    new PerformanceObserver((list) => {
        for (const entry of list.getEntries())
            if (!painted.has(entry.identifier)) painted.set(entry.identifier, entry.renderTime || entry.loadTime);
    }).observe({ type: 'element', buffered: true });
    let next = 0;
    const mark = (node) => {
        if (node.nodeType !== Node.ELEMENT_NODE) return;
        for (const element of [node, ...node.querySelectorAll('*')])
            if (element.closest('#questionnaire') && !element.hasAttribute('elementtiming'))
                element.setAttribute('elementtiming', `f${next++}`);
    };
    new MutationObserver((records) => {
        for (const record of records) for (const node of record.addedNodes) mark(node);
    }).observe(document, { childList: true, subtree: true });
    // When the page says it can compose a report (there is no root element
    // yet to watch alone).
    new MutationObserver(() => {
        if (document.documentElement?.dataset.ready === '1' && window.__ready === undefined) window.__ready = performance.now();
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-ready'] });
};

// In the page, once loaded: the form's paint, or null while some of its
// text has not been painted. Text is painted as part of the nearest element
// around it that is not inline, so each text needs an entry there.
const formPaint = () => {
    const form = document.getElementById('questionnaire');
    if (!form) return null;
    const holders = new Set();
    for (const element of [form, ...form.querySelectorAll('*')]) {
        const text = [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim());
        if (!text) continue;
        let holder = element;
        while (holder !== form && getComputedStyle(holder).display.startsWith('inline')) holder = holder.parentElement;
        holders.add(holder);
    }
    const times = [...holders].map((h) => window.__painted.get(h.getAttribute('elementtiming')));
    if (times.some((t) => t === undefined)) return null;
    const box = form.getBoundingClientRect();
    return {
        whole: Math.max(...times),
        first: Math.min(...times),
        frames: new Set(times).size,
        fcp: performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? null,
        controls: form.querySelectorAll('input, select, textarea, button').length,
        inView: box.bottom <= innerHeight && box.right <= innerWidth,
    };
};

const server = await serve(root, { validators: true });
const { browser, close } = await launch();
const viewport = { width: 1280, height: 2400 };

async function load(path) {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(viewport);
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await cdp.send('Network.enable');
        await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
        await cdp.send('Network.setBypassServiceWorker', { bypass: true });
        await page.evaluateOnNewDocument(watcher);
        await page.goto(server.origin + path, { waitUntil: 'load', timeout: 300000 });
        const result = await until(() => page.evaluate(formPaint), `the whole form of ${path} painted`, 300000);
        if (!result.inView) throw new Error(`the form of ${path} does not fit the ${viewport.width}×${viewport.height} view`);
        if (path === '/') {
            await until(() => page.evaluate(() => window.__ready), 'the page to be ready', 300000);
            result.ready = await page.evaluate(() => window.__ready);
        }
        return result;
    } finally {
        await context.close();
    }
}

// A new user's first visit: every response the server sent, and the paths
// the page asked for itself (the rest are the service worker's). It ends
// when the page is ready, the worker has installed (which it does only with
// every file it keeps) and the network has been quiet for a while.
async function firstVisit() {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(viewport);
        const own = [];
        page.on('request', (request) => {
            const url = new URL(request.url());
            if (url.origin === server.origin) own.push(url.pathname);
        });
        server.responses.length = 0;
        await page.goto(server.origin + '/', { waitUntil: 'load', timeout: 300000 });
        await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page to be ready', 300000);
        // The page registers its worker once it has its tables.
        await until(() => page.evaluate(async () => Boolean(await navigator.serviceWorker.getRegistration())), 'the service worker to be registered', 300000);
        await page.evaluate(async () => (await navigator.serviceWorker.ready).active);
        await page.waitForNetworkIdle({ idleTime: 1000, timeout: 300000 });
        return { own, responses: [...server.responses] };
    } finally {
        await context.close();
    }
}

const gz = (path, level) => {
    const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
    return gzipSync(readFileSync(file), { level }).length;
};

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const quartiles = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const at = (q) => sorted[Math.min(sorted.length - 1, Math.round(q * (sorted.length - 1)))];
    return `${at(0).toFixed(0)}/${at(0.25).toFixed(0)}/${at(0.5).toFixed(0)}/${at(0.75).toFixed(0)}/${at(1).toFixed(0)}`;
};

try {
    console.log(`site ${options.site}, ${options.runs} loads of each page, CPU 4× slower, view ${viewport.width}×${viewport.height}`);
    console.log(`browser ${await browser.version()}`);
    // One load of each first, not counted: the browser's own start-up.
    await load('/');
    await load('/bare.html');
    const results = { page: [], bare: [] };
    for (let run = 0; run < options.runs; run++) {
        // Alternating which goes first, so neither always follows the other.
        const order = run % 2 ? ['bare', 'page'] : ['page', 'bare'];
        for (const which of order) results[which].push(await load(which === 'page' ? '/' : '/bare.html'));
        const last = (which) => results[which].at(-1).whole.toFixed(0);
        console.log(`run ${run + 1}: page ${last('page')} ms, bare ${last('bare')} ms`);
    }
    const controls = [...new Set([...results.page, ...results.bare].map((r) => r.controls))];
    if (controls.length !== 1) throw new Error(`the pages hold different numbers of controls: ${controls}`);

    console.log(`\nform controls on both pages: ${controls[0]}`);
    console.log('navigation to the first frame showing the whole form, ms (min/25%/median/75%/max):');
    for (const which of ['page', 'bare']) {
        const r = results[which];
        console.log(
            `  ${which.padEnd(5)} ${quartiles(r.map((x) => x.whole))}; first contentful paint median ${median(r.map((x) => x.fcp)).toFixed(0)}` +
                `; the form painted over ${median(r.map((x) => x.frames))} frame(s) (median)` +
                (which === 'page' ? `; ready to compose a report median ${median(r.map((x) => x.ready)).toFixed(0)}` : ''),
        );
    }
    const ratio = median(results.page.map((x) => x.whole)) / median(results.bare.map((x) => x.whole));
    console.log(`  ratio of medians page/bare: ${ratio.toFixed(2)}× (goal ≤ 1.3×)`);
    // Each run's two loads met much the same load on the machine.
    const paired = median(results.page.map((x, i) => x.whole / results.bare[i].whole));
    console.log(`  median of each run's ratio page/bare: ${paired.toFixed(2)}×`);

    const visit = await firstVisit();
    // Who asked: each of the page's own paths once for the page, the rest
    // for the worker (sw.js, asked for by the browser, with it).
    const mine = [...visit.own];
    const rows = new Map();
    for (const { path, status } of visit.responses) {
        const at = mine.indexOf(path);
        const by = at >= 0 ? 'page' : 'worker';
        if (at >= 0) mine.splice(at, 1);
        const row = rows.get(path) ?? { page: [], worker: [] };
        row[by].push(status);
        rows.set(path, row);
    }
    const sent = (statuses) => statuses.filter((status) => status === 200).length;
    let total6 = 0;
    let total9 = 0;
    let revalidated = 0;
    const totals = { page: 0, worker: 0 };
    console.log(`\nthe first visit's responses, gzip -6 / -9 for each sent with its body:`);
    console.log(`  ${'file'.padEnd(24)} ${'raw'.padStart(7)} ${'-6'.padStart(7)} ${'-9'.padStart(7)}  page / worker`);
    for (const [path, row] of [...rows].sort(([a], [b]) => a.localeCompare(b))) {
        const file = join(root, path.endsWith('/') ? path + 'index.html' : path);
        const ok = row.page.concat(row.worker).every((status) => status === 200 || status === 304);
        if (!ok) throw new Error(`${path}: ${row.page.concat(row.worker).join(', ')}`);
        const [six, nine] = [gz(path, 6), gz(path, 9)];
        const times = sent(row.page) + sent(row.worker);
        total6 += times * six;
        total9 += times * nine;
        totals.page += sent(row.page) * six;
        totals.worker += sent(row.worker) * six;
        revalidated += row.page.concat(row.worker).length - times;
        console.log(
            `  ${path.padEnd(24)} ${String(statSync(file).size).padStart(7)} ${String(six).padStart(7)} ${String(nine).padStart(7)}  ` +
                `${row.page.join(',') || '-'} / ${row.worker.join(',') || '-'}`,
        );
    }
    console.log(`  the page's own: ${totals.page} bytes at -6; the service worker's for offline use: ${totals.worker}`);
    console.log(`  ${visit.responses.length} responses, ${revalidated} of them 304 with no body`);
    console.log(`  everything: ${total6} / ${total9} bytes = ${(total6 / 1024).toFixed(1)} KiB at -6 (goal ≤ 150 KB)`);
} finally {
    await close();
    await server.close();
    rmSync(root, { recursive: true, force: true });
}
