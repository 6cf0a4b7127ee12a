// Screenshots of the built page for people to look at (not a test): the
// form at 320, 768 and 1280 px wide, the report window on a phone and on a
// desktop, and a walkthrough box:
//   node tests/web/screenshots.mjs SITE OUTDIR
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const [site, out] = process.argv.slice(2);
mkdirSync(out, { recursive: true });
const server = await serve(site);
const { browser, close } = await launch();
const clock = { year: 2008, month: 3, day: 5, hour: 14, minute: 7 };
try {
    for (const [name, width, height, full] of [
        ['web-320', 320, 640, true],
        ['web-768', 768, 1024, true],
        ['web-1280', 1280, 800, false],
    ]) {
        const page = await newPage(browser, { width, height });
        await prepare(page, { clock });
        await openSite(page, server.origin);
        await page.screenshot({ path: join(out, `${name}.png`), fullPage: full });
        if (width === 320) {
            await page.click('#MenuButton');
            await page.screenshot({ path: join(out, 'web-320-menu.png') });
        }
        if (width !== 768) {
            await page.evaluate(() => document.getElementById('N7').click());
            await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
            await page.screenshot({ path: join(out, `${name}-report.png`) });
            await page.click('#Button1');
        }
        if (width === 1280) {
            await page.evaluate(() => document.getElementById('N1').click());
            await page.screenshot({ path: join(out, 'web-1280-menu.png') });
            await page.evaluate(() => document.getElementById('N5').click());
            await until(() => page.$eval('#MessageBox', (d) => d.open), 'the first box');
            await page.screenshot({ path: join(out, 'web-1280-box.png') });
        }
        await page.close();
    }
    // A phone held upright with the report open: the shot a user sees.
    const phone = await newPage(browser, { width: 390, height: 844 });
    await phone.emulate({
        viewport: { width: 390, height: 844, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
        userAgent: await browser.userAgent(),
    });
    await prepare(phone, { clock });
    await openSite(phone, server.origin);
    await phone.evaluate(() => document.getElementById('N7').click());
    await until(() => phone.$eval('#Form2', (d) => d.open), 'the report window on a phone');
    await phone.screenshot({ path: join(out, 'web-phone-report.png') });
} finally {
    await close();
    await server.close();
}
