// When something the page needs is missing or still on its way:
//  - without JavaScript, and without WebAssembly (Chromium --jitless,
//    Firefox with WebAssembly off), the page says what is missing in the
//    core's words, and without WebAssembly the menu and the information
//    boxes still work, while "Диагноз" says why it cannot;
//  - on a slow network, a command chosen before the core arrived says at
//    once that it is on its way; of the commands chosen meanwhile only the
//    last runs, and no two windows are ever open together.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';
import { launch, newPage, serve, until } from './harness.mjs';
import { t, withoutJavaScript, withoutWebAssembly } from './missing.mjs';

const c = t.captions;

const server = await serve();

// Before the page's scripts: the most windows ever open at once.
function countWindows() {
    window.mostOpen = 0;
    new MutationObserver(() => {
        window.mostOpen = Math.max(window.mostOpen, document.querySelectorAll('dialog[open]').length);
    }).observe(document, { attributes: true, subtree: true, attributeFilter: ['open'] });
}
const visibleText = (page, selector) =>
    page.$eval(selector, (e) => (e.checkVisibility() ? e.textContent.trim() : null)).catch(() => null);
const boxShows = (page) => page.$eval('#MessageBox', (d) => (d.open ? [d.querySelector('h2').textContent, d.querySelector('p').textContent] : null));
const driver = (page) => ({
    open: (url) => page.goto(url, { waitUntil: 'load' }),
    run: (fn, ...args) => page.evaluate(fn, ...args),
    click: (selector) => page.click(selector),
    text: () => page.$eval('body', (body) => body.innerText),
});

function firefox(prefs) {
    return puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
        headless: true,
        userDataDir: mkdtempSync(join(profiles, 'profile-')),
        timeout: 120000,
        protocolTimeout: 120000,
        extraPrefsFirefox: prefs,
    });
}

const profiles = mkdtempSync(join(tmpdir(), 'pocherkon-firefox-'));
try {
    // Chromium with WebAssembly, a slow module: the word while loading and
    // one window at a time.
    {
        const { browser, close } = await launch();
        try {
            // Each case a first visit, in a browser context of its own (no
            // service worker's copy), the WebAssembly held back until it is
            // let through.
            let page;
            const held = [];
            let holding = true;
            const arrive = () => {
                holding = false;
                for (const request of held.splice(0)) request.continue();
            };
            const loading = c.CoreLoading.replace('%1', c.N7);
            const open = async () => {
                await page?.browserContext().close();
                page = await newPage(await browser.createBrowserContext());
                await page.evaluateOnNewDocument(countWindows);
                await page.setRequestInterception(true);
                holding = true;
                page.on('request', (request) => {
                    if (holding && request.url().endsWith('.wasm')) held.push(request);
                    else request.continue();
                });
                await page.goto(server.origin + '/', { waitUntil: 'load' });
                await until(() => page.evaluate(() => document.documentElement.dataset.started === '1'), 'the page started');
            };
            const cases = [
                // chosen, then what is open once the core has come
                { choose: ['N7'], then: 'Form2' },
                { choose: ['N7', 'N7'], then: 'Form2' },
                { choose: ['N7', 'N3'], then: 'MessageBox' },
            ];
            for (const { choose, then } of cases) {
                await open();
                for (const id of choose) {
                    if (id === 'N3') await page.click('#N1');
                    await page.click(`#${id}`);
                    if (id === 'N7') {
                        await until(async () => (await visibleText(page, '#Notice')) === loading, `${choose}: the word that "${c.N7}" is on its way`);
                        assert.equal(await page.$$eval('dialog[open]', (d) => d.length), 0, 'nothing open yet');
                    }
                }
                if (then === 'MessageBox') await until(() => boxShows(page), `${choose}: the box opens before the core`);
                assert.equal(await page.evaluate(() => document.documentElement.dataset.ready), undefined, 'the core was still on its way');
                arrive();
                await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the core');
                await until(() => page.$eval(`#${then}`, (d) => d.open), `${choose}: ${then} open`);
                // Whatever else was waiting was settled as the core came.
                assert.deepEqual(await page.$$eval('dialog[open]', (d) => d.map((e) => e.id)), [then], `${choose}: only ${then}`);
                assert.equal(await page.evaluate(() => window.mostOpen), 1, `${choose}: never two windows`);
                assert.equal(await visibleText(page, '#Notice'), null, `${choose}: the word is gone`);
            }
            const plain = await newPage(browser);
            await withoutJavaScript(driver(plain), server.origin + '/', 'Chromium', true);
            await plain.setJavaScriptEnabled(false);
            await withoutJavaScript(driver(plain), server.origin + '/', 'Chromium', false);
        } finally {
            await close();
        }
    }

    // Chromium without WebAssembly.
    {
        const { browser, close } = await launch({ args: ['--js-flags=--jitless'] });
        try {
            await withoutWebAssembly(driver(await newPage(browser)), server.origin + '/', 'Chromium --jitless');
        } finally {
            await close();
        }
    }

    // Firefox ESR with WebAssembly off, then with JavaScript off.
    for (const [prefs, check] of [
        [{ 'javascript.options.wasm': false }, (page) => withoutWebAssembly(driver(page), server.origin + '/', 'Firefox')],
        [{ 'javascript.enabled': false }, (page) => withoutJavaScript(driver(page), server.origin + '/', 'Firefox', false)],
    ]) {
        const browser = await firefox(prefs);
        try {
            const page = await browser.newPage();
            await page.setViewport({ width: 1280, height: 900 });
            await check(page);
        } finally {
            await browser.close();
        }
    }
    console.log('ok');
} finally {
    await server.close();
    rmSync(profiles, { recursive: true, force: true });
}
