// Where things stand: wide enough, every box where the core's layout table
// puts it on the desktop (scaled as a whole), with no text spilling out of
// its box or wrapping; narrower, no sideways scrolling of the page down to 320 px or at
// 200 % zoom, and touch targets of at least 44 × 44 px.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launch, newPage, openSite, prepare, serve } from './harness.mjs';

const tablesJs = process.env.POCHERKON_WEB_TABLES;
const createCore = createRequire(import.meta.url)(tablesJs);
const tables = (await createCore({ wasmBinary: readFileSync(tablesJs.replace(/\.js$/, '.wasm')) })).tables();

const server = await serve();
const { browser, close } = await launch();

const boxes = (page) =>
    page.evaluate((names) => {
        const origin = document.getElementById('questionnaire').getBoundingClientRect();
        return names.map((name) => {
            const r = document.getElementById(name).getBoundingClientRect();
            return { name, left: r.left - origin.left, top: r.top - origin.top, width: r.width, height: r.height };
        });
    }, tables.layout.map((p) => p.name));

try {
    for (const width of [1280, 1600]) {
        const page = await newPage(browser, { width, height: 900 });
        await prepare(page);
        await openSite(page, server.origin);
        const placed = await boxes(page);
        const scale = placed[0].width / tables.layout[0].width;
        assert.ok(scale > 1, 'larger than the desktop window');
        for (const [i, want] of tables.layout.entries())
            for (const side of ['left', 'top', 'width', 'height'])
                assert.ok(Math.abs(placed[i][side] - want[side] * scale) <= 1.5, `${want.name} ${side} at ${width} px`);
        const spilled = await page.evaluate(() =>
            [...document.querySelectorAll('#questionnaire .option, #questionnaire legend')]
                .filter((e) => {
                    const box = e.closest('fieldset').getBoundingClientRect();
                    const r = e.getBoundingClientRect();
                    // Each caption and label on one line, as on the desktop.
                    const lines = e.querySelector('span')?.getClientRects().length ?? 1;
                    return r.right > box.right || r.bottom > box.bottom || e.scrollWidth > e.clientWidth + 1 || lines > 1;
                })
                .map((e) => e.textContent),
        );
        assert.deepEqual(spilled, [], `text out of its box at ${width} px`);
        await page.close();
    }

    // 320 px, and 1280 px at 200 % zoom (640 CSS px on a 2× screen).
    for (const [width, scale] of [
        [320, 1],
        [640, 2],
        [768, 1],
    ]) {
        const page = await newPage(browser);
        await page.setViewport({ width, height: 700, deviceScaleFactor: scale });
        await prepare(page);
        await openSite(page, server.origin);
        const sideways = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(sideways <= 0, `the page scrolls sideways by ${sideways} px at ${width} px`);
        await page.evaluate(() => document.getElementById('MenuButton').checkVisibility() && document.getElementById('MenuButton').click());
        const small = await page.evaluate(() =>
            [...document.querySelectorAll('.option, [role=menuitem], #MenuButton, button')]
                .filter((e) => e.checkVisibility())
                .map((e) => ({ e, r: e.getBoundingClientRect() }))
                .filter(({ r }) => r.width < 44 || r.height < 44)
                .map(({ e, r }) => `${e.id || e.textContent} ${r.width}×${r.height}`),
        );
        assert.deepEqual(small, [], `touch targets under 44 × 44 px at ${width} px`);
        await page.close();
    }
    console.log('ok');
} finally {
    await close();
    await server.close();
}
