// The page in Firefox ESR, headless, driven by puppeteer-core over WebDriver
// BiDi (Firefox's own remote protocol: no separate driver). Firefox gives
// Intl the locale of its own language (en-US, the only one installed)
// unless told to follow the system's regional settings, so it runs in a
// Russian locale with intl.regional_prefs.use_os_locales.
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';
import { serve, site } from './harness.mjs';
import { askedLanguages, narrowScreen, smoke } from './smoke.mjs';
import { smokeSample } from './smoke_sample.mjs';

const folder = mkdtempSync(join(tmpdir(), 'pocherkon-firefox-'));
const downloads = join(folder, 'downloads');
mkdirSync(downloads);
const server = await serve();

// Firefox in a profile of its own; `russian` false leaves Intl in English
// (the language Firefox has) while the user still asks for Russian.
async function start(profile, { russian = true } = {}) {
    const browser = await puppeteer.launch({
        browser: 'firefox',
        executablePath: process.env.FIREFOX ?? '/usr/bin/firefox-esr',
        headless: true,
        userDataDir: join(folder, profile),
        timeout: 120000,
        protocolTimeout: 120000,
        env: russian
            ? { ...process.env, LANG: 'ru_RU.UTF-8', LC_ALL: 'ru_RU.UTF-8', LANGUAGE: 'ru' }
            : { ...process.env, LANG: 'en_US.UTF-8', LC_ALL: 'en_US.UTF-8', LANGUAGE: 'en' },
        extraPrefsFirefox: {
            'intl.locale.requested': russian ? 'ru-RU' : 'en-US',
            'intl.accept_languages': 'ru-RU, ru',
            'intl.regional_prefs.use_os_locales': russian,
            // A download goes straight to this folder, asking nothing.
            'browser.download.dir': downloads,
            'browser.download.folderList': 2,
            'browser.download.useDownloadDir': true,
            'browser.download.always_ask_before_handling_new_types': false,
            'browser.download.start_downloads_in_tmp_dir': false,
            'browser.helperApps.neverAsk.saveToDisk': 'text/plain',
        },
    });
    const page = await browser.newPage();
    page.on('pageerror', (error) => console.error('page error:', error.message));
    await page.setViewport({ width: 1280, height: 900 });
    const driver = {
        open: (url) => page.goto(url, { waitUntil: 'load' }),
        run: (fn, ...args) => page.evaluate(fn, ...args),
        click: (selector) => page.click(selector),
        resize: (width, height) => page.setViewport({ width, height }),
        downloads,
    };
    return { browser, driver };
}

let browser;
try {
    let driver;
    ({ browser, driver } = await start('profile'));
    console.log(`browser: ${await browser.version()}`);
    for (const url of [server.origin + '/', pathToFileURL(join(site, 'index.html')).href]) {
        await smoke(driver, url);
        await smokeSample(driver, url);
        console.log(`ok ${url}`);
    }
    for (const width of [320, 375]) console.log(`ok narrow ${await narrowScreen(driver, server.origin + '/', width)} px`);
    await browser.close();
    ({ browser, driver } = await start('english', { russian: false }));
    await askedLanguages(driver, server.origin + '/');
    console.log('ok languages asked for');
} finally {
    await browser?.close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
}
