// The answers never leave the device: through loading, a report, saving,
// copying and every box, no request goes to any other origin and nothing is
// sent anywhere but the page's own files; no cookie is set; and the page's
// policy refuses a script that is not one of its files.
import assert from 'node:assert/strict';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();

try {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(server.origin, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await newPage(browser);
    const requests = [];
    page.on('request', (request) => requests.push({ url: request.url(), method: request.method() }));
    await prepare(page);
    await openSite(page, server.origin);

    await page.click('#RG4 input[value="0"]');
    await page.click('#B3');
    await page.click('#N7');
    await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
    const shown = await page.$eval('#Memo1', (m) => m.value);
    await page.click('#Button2');
    await until(() => page.evaluate(() => window.saved.length === 1), 'the save');
    await page.click('#Copy');
    await until(async () => (await page.evaluate(() => navigator.clipboard.readText())) === shown, 'the copy');
    await page.click('#Button1');
    for (const id of ['N3', 'N4', 'N8']) {
        await page.evaluate((id) => document.getElementById(id).click(), id);
        await until(() => page.$eval('#MessageBox', (d) => d.open), `box ${id}`);
        await page.click('#MessageBoxOk');
    }

    const foreign = requests.filter((r) => !r.url.startsWith(server.origin + '/') && !/^(blob|data):/.test(r.url));
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(requests.filter((r) => r.method !== 'GET'), [], 'anything sent');
    assert.deepEqual(await page.cookies(), []);
    assert.equal(await page.evaluate(() => document.cookie), '');

    // The policy: only the page's own files run.
    const inline = await page.evaluate(() => {
        window.ranInline = false;
        const script = document.createElement('script');
        script.textContent = 'window.ranInline = true';
        const refused = new Promise((resolve) => document.addEventListener('securitypolicyviolation', (e) => resolve(e.effectiveDirective), { once: true }));
        document.body.append(script);
        return refused.then((directive) => ({ directive, ran: window.ranInline }));
    });
    assert.deepEqual(inline, { directive: 'script-src-elem', ran: false }, 'an inline script is refused');
    console.log('ok');
} finally {
    await close();
    await server.close();
}
