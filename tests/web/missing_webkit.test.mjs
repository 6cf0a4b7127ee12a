// The page in WebKit without WebAssembly (JavaScriptCore told so through
// its environment) and without JavaScript (MiniBrowser's setting): it says
// what is missing, and without WebAssembly the menu and the boxes work.
// Runs on the X server it is given, as web.smoke_webkit does.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serve } from './harness.mjs';
import { withoutJavaScript, withoutWebAssembly } from './missing.mjs';
import { miniBrowser, startSession } from './webdriver.mjs';

const home = mkdtempSync(join(tmpdir(), 'pocherkon-webkit-'));
const server = await serve();
const url = server.origin + '/';
const runs = [
    { args: [], env: { JSC_useWasm: 'false' }, check: (driver) => withoutWebAssembly(driver, url, 'WebKit') },
    { args: ['--enable-javascript=false'], env: {}, check: (driver) => withoutJavaScript(driver, url, 'WebKit', false) },
];
try {
    for (const { args, env, check } of runs) {
        const browser = await startSession(
            process.env.WEBKIT_WEBDRIVER ?? 'WebKitWebDriver',
            { 'webkitgtk:browserOptions': { binary: miniBrowser(), args: ['--automation', ...args] } },
            { ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'), XDG_CACHE_HOME: join(home, '.cache'), ...env },
        );
        try {
            await check(browser);
        } finally {
            await browser.stop();
        }
    }
    console.log('ok');
} finally {
    await server.close();
    rmSync(home, { recursive: true, force: true });
}
