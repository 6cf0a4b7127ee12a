// Screenshots of the sample pane with a drawn sample loaded, for people to
// look at (not a test): a phone (375 px) and a desktop (1280 px), each with
// the gauges laid on the picture, and the phone's whole page.
//   node tests/web/sample_screenshots.mjs SITE OUTDIR
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';
import { makeSample, save } from './samples.mjs';

const [site, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const server = await serve(site);
const { browser, close } = await launch();
const folder = mkdtempSync(join(tmpdir(), 'pocherkon-shots-'));
try {
    const file = save(folder, 'sample.jpg', await makeSample(browser, { width: 2400, height: 1700, slant: 55, lines: 8 }));
    for (const [name, width, height, mobile] of [
        ['sample-375', 375, 812, true],
        ['sample-1280', 1280, 800, false],
    ]) {
        const page = await newPage(browser, { width, height });
        if (mobile) await page.emulate({ viewport: { width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, userAgent: await browser.userAgent() });
        await prepare(page);
        await openSite(page, server.origin);
        await (await page.$('#SampleFile')).uploadFile(file);
        await until(() => page.evaluate(() => Boolean(document.getElementById('Sample').dataset.shown)), 'the sample shown', 120000);
        for (const id of ['SampleGaugeProtractor', 'SampleGaugeRuler', 'SampleGaugeScale']) await page.$eval(`#${id}`, (b) => b.click());
        await page.evaluate(() => window.scrollTo(0, 0));
        await page.screenshot({ path: join(out, `${name}.png`) });
        if (mobile) await page.screenshot({ path: join(out, `${name}-page.png`), fullPage: true });
        await page.close();
    }
} finally {
    await close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
}
