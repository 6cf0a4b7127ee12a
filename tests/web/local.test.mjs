// The site opened from a folder (file://), as the release's copy is: no
// module script and no separate .wasm can load there, so the page takes its
// classic scripts, and still writes the golden report.
import assert from 'node:assert/strict';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { goldenBytes, goldenDir, goldens, launch, newPage, prepare, site, until } from './harness.mjs';

const { browser, close } = await launch();
try {
    const golden = goldens.find((g) => g.file === 'options-4.txt');
    const page = await newPage(browser);
    await prepare(page, { clock: golden.clock });
    await page.goto(pathToFileURL(join(resolve(site), 'index.html')).href, { waitUntil: 'load' });
    await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page from a folder');
    assert.equal(await page.evaluate(() => location.protocol), 'file:');
    for (const [name, value] of Object.entries(golden.answers)) {
        if (typeof value === 'number') await page.click(`#${name} input[value="${value}"]`);
        else if (value) await page.click(`#${name}`);
    }
    await page.click('#N7');
    await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
    await page.click('#Button2');
    await until(() => page.evaluate(() => window.saved.length === 1), 'the save');
    assert.ok(Buffer.from(await page.evaluate(() => window.saved[0])).equals(goldenBytes(join(goldenDir, golden.file))));
    // The menu works there too.
    await page.click('#Button1');
    await page.click('#N1');
    await page.click('#N4');
    await until(() => page.$eval('#MessageBox', (d) => d.open), 'a box');
    console.log('ok');
} finally {
    await close();
}
