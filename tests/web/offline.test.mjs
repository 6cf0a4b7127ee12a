// After one visit the page works with no network: reloaded offline (the
// server gone too), it comes from the service worker's copy, composes a
// report and saves it. It is installable: a manifest and a worker that
// controls the page, with the icons that installing wants.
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
    // The icons that installing wants: PNGs of 192 and 512 px, a maskable
    // one that fills its square (a mask may cut any corner), and iOS's.
    const icons = await page.evaluate(async () => {
        const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
        const listed = [
            ...manifest.icons,
            { src: document.querySelector('link[rel=apple-touch-icon]')?.getAttribute('href'), sizes: '180x180', purpose: 'apple' },
        ];
        return Promise.all(
            listed.map(async ({ src, sizes, type, purpose }) => {
                const image = new Image();
                image.src = src;
                await image.decode();
                const canvas = document.createElement('canvas');
                [canvas.width, canvas.height] = [image.naturalWidth, image.naturalHeight];
                const context = canvas.getContext('2d');
                context.drawImage(image, 0, 0);
                const corner = context.getImageData(0, 0, 1, 1).data[3];
                return { src, sizes, type, purpose, size: `${image.naturalWidth}x${image.naturalHeight}`, corner };
            }),
        );
    });
    const png = (purpose) => icons.filter((i) => i.type === 'image/png' && i.purpose === purpose).map((i) => i.sizes);
    assert.deepEqual(png('any'), ['192x192', '512x512'], 'PNG icons');
    assert.deepEqual(png('maskable'), ['512x512'], 'a maskable icon');
    for (const icon of icons.filter((i) => i.type !== 'image/svg+xml'))
        assert.equal(icon.size, icon.sizes, `${icon.src} is the size it is listed with`);
    for (const icon of icons.filter((i) => i.purpose === 'maskable' || i.purpose === 'apple'))
        assert.equal(icon.corner, 255, `${icon.src} fills its square`);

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
