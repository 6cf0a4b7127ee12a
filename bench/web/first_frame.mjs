// The web page against a bare static page with the same form and no script,
// in one run, in headless Chromium with the processor slowed down 4× as on
// a phone, the HTTP cache off and the service worker bypassed, each load in
// a fresh browser context:
//  - the time from navigation to the first frame that shows the whole form,
//    and its ratio to the bare page's (goal: at most 1.3×);
//  - the bytes of everything the page loads, gzip-compressed as a static
//    host would send them (goal: at most 150 KB).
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

const server = await serve(root);
const { browser, close } = await launch();
const viewport = { width: 1280, height: 2400 };

async function load(path, { bytes = false } = {}) {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(viewport);
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
        await cdp.send('Network.enable');
        await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
        await cdp.send('Network.setBypassServiceWorker', { bypass: true });
        const own = [];
        cdp.on('Network.requestWillBeSent', (event) => own.push(new URL(event.request.url).pathname));
        await page.evaluateOnNewDocument(watcher);
        server.requests.length = 0;
        await page.goto(server.origin + path, { waitUntil: 'load', timeout: 300000 });
        const result = await until(() => page.evaluate(formPaint), `the whole form of ${path} painted`, 300000);
        if (!result.inView) throw new Error(`the form of ${path} does not fit the ${viewport.width}×${viewport.height} view`);
        if (path === '/') {
            await until(() => page.evaluate(() => window.__ready), 'the page to be ready', 300000);
            result.ready = await page.evaluate(() => window.__ready);
        }
        if (bytes) {
            // What the service worker keeps for offline use is loaded on the
            // first visit too: wait until it has been installed.
            const worker = await page.evaluate(async () => {
                if (!('serviceWorker' in navigator) || !(await navigator.serviceWorker.getRegistration())) return false;
                await navigator.serviceWorker.ready;
                return true;
            });
            await page.waitForNetworkIdle({ idleTime: 500, timeout: 300000 });
            result.own = own.filter((p) => !p.startsWith('data:'));
            result.all = [...server.requests];
            result.worker = worker;
        }
        return result;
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

    const sizes = await load('/', { bytes: true });
    const count = (paths, level) => paths.reduce((sum, path) => sum + gz(path, level), 0);
    const worker = sizes.all.slice();
    for (const path of sizes.own) worker.splice(worker.indexOf(path), 1);
    console.log('\nbytes the page loads, gzip -6 / -9 (each response counted as often as it was sent):');
    for (const path of sizes.own) console.log(`  ${path.padEnd(24)} ${String(statSync(join(root, path.endsWith('/') ? path + 'index.html' : path)).size).padStart(7)} raw ${String(gz(path, 6)).padStart(7)} ${String(gz(path, 9)).padStart(7)}`);
    console.log(`  the page's own requests (${sizes.own.length}): ${count(sizes.own, 6)} / ${count(sizes.own, 9)} bytes`);
    console.log(`  the service worker's copy for offline use (${worker.length}${sizes.worker ? '' : ', no worker'}): ${count(worker, 6)} / ${count(worker, 9)} bytes`);
    const total6 = count(sizes.all, 6);
    console.log(`  everything: ${total6} / ${count(sizes.all, 9)} bytes = ${(total6 / 1024).toFixed(1)} KiB at -6 (goal ≤ 150 KB)`);
} finally {
    await close();
    await server.close();
    rmSync(root, { recursive: true, force: true });
}
