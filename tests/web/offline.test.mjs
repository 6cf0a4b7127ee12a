// After one visit the page works with no network: reloaded offline (the
// server gone too), it comes from the service worker's copy, composes a
// report and saves it. It is installable: a manifest and a worker that
// controls the page.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { goldenBytes, goldenDir, goldens, launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();
const golden = goldens.find((g) => g.file === 'default.txt');
let serverOpen = true;

try {
    const page = await newPage(browser);
    await prepare(page, { clock: golden.clock });
    await openSite(page, server.origin);
    await until(
        () => page.evaluate(async () => Boolean((await navigator.serviceWorker.ready).active && navigator.serviceWorker.controller)),
        'the service worker to take the page',
    );
    const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    assert.equal(manifest.name, 'Почеркон');
    // Chromium's own judgement of the manifest, the icon and the worker.
    const session = await page.createCDPSession();
    assert.deepEqual((await session.send('Page.getAppManifest')).errors, []);
    assert.deepEqual((await session.send('Page.getInstallabilityErrors')).installabilityErrors, [], 'installable');

    await server.close();
    serverOpen = false;
    await page.setOfflineMode(true);
    const before = server.requests.length;
    await page.reload({ waitUntil: 'load' });
    await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page offline');
    assert.equal(server.requests.length, before, 'nothing reached the server');

    await page.click('#N7');
    await until(() => page.$eval('#Form2', (d) => d.open), 'the report window offline');
    await page.click('#Button2');
    await until(() => page.evaluate(() => window.saved.length === 1), 'the save offline');
    assert.ok(Buffer.from(await page.evaluate(() => window.saved[0])).equals(goldenBytes(join(goldenDir, golden.file))));
    console.log('ok');
} finally {
    await close();
    if (serverOpen) await server.close();
}
