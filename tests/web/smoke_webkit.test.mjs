// The page in WebKit (the engine of Safari): WebKitGTK's MiniBrowser in
// automation mode, driven through WebKitWebDriver over plain WebDriver. It
// has no headless mode, so it runs on the X server it is given (CTest runs
// it under scripts/with-x.sh). Intl follows the environment's locale. A
// download lands in the user's download folder, here a home of its own.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { serve, site } from './harness.mjs';
import { smoke } from './smoke.mjs';
import { smokeSample } from './smoke_sample.mjs';
import { miniBrowser, startSession } from './webdriver.mjs';

const home = mkdtempSync(join(tmpdir(), 'pocherkon-webkit-'));
const server = await serve();
let browser;
try {
    browser = await startSession(
        process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver',
        { 'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation'] } },
        {
            ...process.env,
            HOME: home,
            XDG_CONFIG_HOME: join(home, '.config'),
            XDG_CACHE_HOME: join(home, '.cache'),
            XDG_DATA_HOME: join(home, '.local/share'),
            LANG: 'ru_RU.UTF-8',
            LC_ALL: 'ru_RU.UTF-8',
            LANGUAGE: 'ru',
        },
    );
    console.log(`browser: ${browser.capabilities.browserName} ${browser.capabilities.browserVersion}`);
    // With no download folder configured, GLib's is the home folder.
    for (const url of [server.origin + '/', pathToFileURL(join(site, 'index.html')).href]) {
        await smoke({ ...browser, downloads: home }, url);
        await smokeSample(browser, url);
        console.log(`ok ${url}`);
    }
} finally {
    await browser?.stop();
    await server.close();
    rmSync(home, { recursive: true, force: true });
}
