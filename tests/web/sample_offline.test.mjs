// The sample pane with no network: after one visit in which no sample was
// added, the page reloaded offline (its server gone) still measures one,
// from the service worker's copy of the measuring module; and the page
// opened from a folder (file://), where no worker can be started, measures
// on its own thread.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, newPage, openSite, prepare, serve, site, until } from './harness.mjs';
import { makeSample, save } from './samples.mjs';

const server = await serve();
const { browser, close } = await launch();
const folder = mkdtempSync(join(tmpdir(), 'pocherkon-sample-offline-'));
let serverOpen = true;

async function measure(page, file, what) {
    await (await page.$('#SampleFile')).uploadFile(file);
    await until(async () => ['measured', 'nowriting', 'refused', 'shown'].includes(await page.$eval('#Sample', (p) => p.dataset.state)), what, 120000);
    const seen = await page.evaluate(() => ({
        state: document.getElementById('Sample').dataset.state,
        status: document.getElementById('SampleStatus').textContent,
        suggestions: document.querySelectorAll('#SampleSuggestions li').length,
        baselines: document.querySelectorAll('#SampleOverlay .baseline').length,
    }));
    assert.equal(seen.state, 'measured', `${what}: ${seen.status}`);
    assert.ok(seen.suggestions > 0 && seen.baselines > 0, `${what}: suggestions and overlays`);
}

try {
    const file = save(folder, 'sample.jpg', await makeSample(browser, { slant: 50 }));
    const page = await newPage(browser);
    const asked = [];
    page.on('request', (request) => asked.push(new URL(request.url()).pathname));
    await prepare(page);
    await openSite(page, server.origin);
    await until(
        () => page.evaluate(async () => Boolean((await navigator.serviceWorker.ready).active && navigator.serviceWorker.controller)),
        'the service worker to take the page',
    );
    const kept = await page.evaluate(async () => (await (await caches.open((await caches.keys())[0])).keys()).map((r) => new URL(r.url).pathname));
    for (const name of ['/measure.js', '/measure.wasm', '/measure_worker.js', '/sample.js', '/samplestart.js', '/sample.css', '/sample-view.css'])
        assert.ok(kept.includes(name), `${name} kept for offline use`);
    // Kept, but not loaded by the page until a sample is added.
    assert.deepEqual(asked.filter((p) => /^\/(measure|sample\.js|sample-view)/.test(p)), [], "the pane's code loaded before it is needed");

    await server.close();
    serverOpen = false;
    await page.setOfflineMode(true);
    const before = server.requests.length;
    await page.reload({ waitUntil: 'load' });
    await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page offline');
    await measure(page, file, 'offline');
    assert.equal(server.requests.length, before, 'nothing reached the server');
    await page.close();
    console.log('ok offline');

    const local = await newPage(browser);
    await prepare(local);
    await local.goto(pathToFileURL(join(resolve(site), 'index.html')).href, { waitUntil: 'load' });
    await until(() => local.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page from a folder');
    await measure(local, file, 'from a folder');
    console.log('ok file://');
} finally {
    await close();
    if (serverOpen) await server.close();
    rmSync(folder, { recursive: true, force: true });
}
