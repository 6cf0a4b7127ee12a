// The sample pane's speed in headless Chromium with the processor slowed
// down 4× as on a phone: from choosing a 12-megapixel JPEG (4000 × 3000,
// drawn handwriting) to its overlays on screen (goal: at most 1.5 s), over
// fresh loads of the page, the first choice of each load (the measuring
// module fetched and compiled then) and a second choice in the same page;
// with the parts of the time: decoding and scaling down, the measuring in
// the worker, and drawing.
//
//   node bench/web/sample.mjs [--runs N] [--site DIR]
//
// The site is build/web/site unless given (cmake --build --preset web), and
// the browser tests' packages must be installed (tests/web/install_packages.sh).
// The time runs from the file input's change event (when the page learns
// of the choice) to the first frame after the overlays were drawn.
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const options = { runs: 7, site: resolve(here, '../../build/web/site') };
for (let i = 2; i < process.argv.length; i += 2) {
    const [name, value] = [process.argv[i], process.argv[i + 1]];
    if (name === '--runs' && Number(value) > 0) options.runs = Number(value);
    else if (name === '--site' && value) options.site = resolve(value);
    else {
        console.error('usage: sample.mjs [--runs N] [--site DIR]');
        process.exit(2);
    }
}
process.env.POCHERKON_WEB_SITE = options.site;
const { launch, serve, until } = await import('../../tests/web/harness.mjs');
const { makeSample, save } = await import('../../tests/web/samples.mjs');

const server = await serve(options.site);
const { browser, close } = await launch();
const folder = mkdtempSync(join(tmpdir(), 'pocherkon-bench-sample-'));

const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const mid = sorted.length >> 1;
    return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const spread = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return `${sorted[0].toFixed(0)}/${median(sorted).toFixed(0)}/${sorted.at(-1).toFixed(0)}`;
};

// In the page: the time from the choice to the overlays on screen, and its
// parts, from the pane's marks.
const times = () => {
    const at = (name) => performance.getEntriesByName(name).at(-1)?.startTime;
    return { chosen: at('sample-chosen'), decoded: at('sample-decoded'), measured: at('sample-measured'), shown: at('sample-shown') };
};

const parts = [];
async function choose(page, file) {
    const before = await page.$eval('#Sample', (p) => Number(p.dataset.settled ?? 0));
    await (await page.$('#SampleFile')).uploadFile(file);
    await until(() => page.evaluate((b) => Number(document.getElementById('Sample').dataset.settled ?? 0) > b, before), 'the sample settled', 300000);
    const state = await page.$eval('#Sample', (p) => p.dataset.state);
    if (state !== 'measured') throw new Error(`the sample was not measured: ${await page.$eval('#SampleStatus', (s) => s.textContent)}`);
    const t = await page.evaluate(times);
    parts.push({ decode: t.decoded - t.chosen, measure: t.measured - t.decoded, draw: t.shown - t.measured });
    return t.shown - t.chosen;
}

try {
    const file = save(folder, 'twelve.jpg', await makeSample(browser, { width: 4000, height: 3000, slant: 55, lines: 12, quality: 0.92 }));
    console.log(`site ${options.site}, ${options.runs} loads, CPU 4× slower; a 4000×3000 JPEG of ${(statSync(file).size / 1e6).toFixed(1)} MB`);
    console.log(`browser ${await browser.version()}`);
    const first = [];
    const again = [];
    for (let run = 0; run < options.runs; run++) {
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            await page.setViewport({ width: 1280, height: 900 });
            const cdp = await page.createCDPSession();
            await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
            await page.goto(server.origin + '/', { waitUntil: 'load' });
            await until(() => page.evaluate(() => document.documentElement.dataset.ready === '1'), 'the page to be ready', 300000);
            first.push(await choose(page, file));
            again.push(await choose(page, file));
            const [a, b] = parts.slice(-2).map((p) => `decode ${p.decode.toFixed(0)} + measure ${p.measure.toFixed(0)} + draw ${p.draw.toFixed(0)}`);
            console.log(`run ${run + 1}: first ${first.at(-1).toFixed(0)} ms (${a}), again ${again.at(-1).toFixed(0)} ms (${b})`);
        } finally {
            await context.close();
        }
    }
    console.log('\nfrom choosing the photo to the overlays on screen, ms (min/median/max):');
    console.log(`  first sample of a visit (the measuring module loaded then): ${spread(first)}`);
    console.log(`  another sample in the same page:                            ${spread(again)}`);
    console.log(`  goal ≤ 1500 ms: ${median(first) <= 1500 ? 'met' : 'not met'} (median of the first)`);
} finally {
    await close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
}
