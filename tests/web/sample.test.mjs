// The sample pane with a sample of known slant, chosen through the browser's
// file chooser with the keyboard alone: the picture is shown with what was
// found drawn over it and suggestions at their groups, nothing ticked; a
// suggestion applied by keys ticks its radio and the report follows, as if
// the user had ticked it; "apply all" leaves a group the user chose alone;
// the picture zooms and pans by keys, wheel and pinch, and the gauges move by
// keys, mouse and touch; every new control has a name and each suggestion is
// the description of its option; axe finds nothing at a desktop's and a
// phone's width; beside the questionnaire on a wide screen and above it at
// 320 px, with no sideways scrolling; and once the photo is chosen nothing
// leaves the page, nothing is stored.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { checkAxe as axe, launch, newPage, openSite, prepare, serve, until } from './harness.mjs';
import { makeSample, sampleTexts, save } from './samples.mjs';

const t = await sampleTexts();
const server = await serve();
const { browser, close } = await launch();
const folder = mkdtempSync(join(tmpdir(), 'pocherkon-sample-'));
const clock = { year: 2008, month: 3, day: 5, hour: 14, minute: 7 };

const answers = (page) =>
    page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#questionnaire input:checked')].map((i) => [i.name, i.value])));
const stateOf = (page) => page.$eval('#Sample', (p) => p.dataset.state);
const flatten = (node, out = []) => {
    out.push(node);
    for (const child of node.children ?? []) flatten(child, out);
    return out;
};

// Tab until `test` holds for the focused element; fails after `limit` keys.
async function tabTo(page, test, what, limit = 150) {
    for (let i = 0; i < limit; i++) {
        if (await page.evaluate(test)) return;
        await page.keyboard.press('Tab');
    }
    throw new Error(`no ${what} within ${limit} presses of Tab`);
}

// Chooses `file` through the file chooser, opened from the keyboard.
async function chooseByKeys(page, file) {
    await page.evaluate(() => document.activeElement?.blur());
    await tabTo(page, () => document.activeElement?.id === 'SampleFile', 'file button');
    const [chooser] = await Promise.all([page.waitForFileChooser({ timeout: 60000 }), page.keyboard.press('Space')]);
    await chooser.accept([file]);
}

async function measured(page) {
    await until(async () => ['measured', 'nowriting', 'refused'].includes(await stateOf(page)), 'the sample measured', 120000);
    assert.equal(await stateOf(page), 'measured', await page.$eval('#SampleStatus', (s) => s.textContent));
}

async function report(page) {
    await page.click('#N7');
    await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
    const text = await page.$eval('#Memo1', (m) => m.value);
    await page.click('#Button1');
    // Closed, and the focus back where it was (the dialog puts it back a
    // moment after closing): a key pressed before then would go astray.
    await until(() => page.evaluate(() => !document.getElementById('Form2').open && document.activeElement?.id === 'N7'), 'the report window closed');
    return text;
}

const transformOf = (page, id) => page.$eval(`#${id}`, (e) => e.style.transform);
const numbers = (transform) => (transform.match(/-?[\d.]+(?:e-?\d+)?/g) ?? []).map(Number);

try {
    // Leaning each way: a picture read mirrored, or overlays drawn off it,
    // would show the strokes at the other angle. At 50°, far from a boundary
    // between the questionnaire's options, the suggestion is "45 градусов";
    // the drawn left-leaning sample's joins are steep enough to make its
    // slant look mixed, so only its strokes are checked.
    const cases = [
        { slant: 50, option: '0' },
        { slant: 125, option: null },
    ];
    for (const { slant, option } of cases) {
        const file = save(folder, `slant-${slant}.jpg`, await makeSample(browser, { slant }));
        const page = await newPage(browser, { width: 1280, height: 900 });
        await prepare(page, { clock });
        await openSite(page, server.origin);
        const before = await answers(page);
        const defaultReport = await report(page);
        await chooseByKeys(page, file);
        await measured(page);

        // Shown, with what was found over it.
        const shown = await page.evaluate(() => ({
            canvas: [document.getElementById('SampleCanvas').width, document.getElementById('SampleCanvas').height],
            overlay: (({ width, height }) => [width, height].map((n) => Math.round(n / document.getElementById('SampleStage').getBoundingClientRect().width * document.getElementById('SampleCanvas').width)))(document.getElementById('SampleOverlay').getBoundingClientRect()),
            baselines: document.querySelectorAll('#SampleOverlay .baseline').length,
            strokes: document.querySelectorAll('#SampleOverlay .found-strokes line').length,
            joins: document.querySelectorAll('#SampleOverlay .found-joins circle').length,
            items: [...document.querySelectorAll('#SampleSuggestions li')].map((li) => li.dataset.group),
            marked: [...document.querySelectorAll('#questionnaire .option.suggested input')].map((i) => `${i.name}=${i.value}`),
            // The strokes' angles from the picture's rows, as drawn over it.
            angles: [...document.querySelectorAll('#SampleOverlay .found-strokes line')]
                .map((l) => ['x1', 'y1', 'x2', 'y2'].map((a) => Number(l.getAttribute(a))))
                .map(([x1, y1, x2, y2]) => (Math.atan2(y1 - y2, x2 - x1) * 180) / Math.PI)
                .sort((a, b) => a - b),
        }));
        // Most of the down-strokes at the sample's slant, far fewer at its
        // mirror image's (joins count among the strokes too).
        const near = (angle) => shown.angles.filter((a) => Math.abs(a - angle) <= 5).length;
        assert.ok(near(slant) >= shown.angles.length / 3 && near(slant) > 2 * near(180 - slant), `strokes at ${slant}°: ${shown.angles.map(Math.round)}`);
        assert.deepEqual(shown.canvas, [1600, 1100], 'the picture at its own size');
        assert.deepEqual(shown.overlay, shown.canvas, 'the overlays over the whole picture');
        assert.equal(shown.baselines, 7, 'a baseline over each of the seven lines');
        assert.ok(shown.strokes >= 20, `strokes measured: ${shown.strokes}`);
        assert.ok(shown.joins >= 20, `joins found: ${shown.joins}`);
        assert.ok(shown.items.includes('RG3'), 'a suggestion for the slant');
        if (option !== null) assert.ok(shown.marked.includes(`RG3=${option}`), `RG3 points to ${option} at ${slant}°: ${shown.marked}`);
        assert.equal(shown.marked.length, shown.items.length, 'each suggestion marked at its group');
        assert.deepEqual(await answers(page), before, 'nothing ticked by measuring');

        // Names and descriptions, as assistive technology gets them, with
        // every gauge laid on the picture.
        for (const id of ['SampleGaugeProtractor', 'SampleGaugeRuler', 'SampleGaugeScale']) await page.click(`#${id}`);
        const nodes = flatten(await page.accessibility.snapshot({ interestingOnly: false }));
        const described = nodes.filter((n) => n.role === 'radio' && n.description);
        assert.equal(described.length, shown.items.length, 'a description at each suggested option');
        for (const n of described) assert.ok(n.description.startsWith(t.Suggests.split('«')[0]), n.description);
        const paneNodes = flatten(await page.accessibility.snapshot({ root: await page.$('#Sample'), interestingOnly: false }));
        const controls = paneNodes.filter((n) => ['button', 'checkbox', 'spinbutton', 'region', 'group', 'img'].includes(n.role) && n.role !== 'generic');
        const unnamed = controls.filter((n) => !n.name?.trim()).map((n) => n.role);
        assert.deepEqual(unnamed, [], 'controls of the pane without a name');
        const names = controls.map((n) => n.name);
        for (const name of [t.ChooseFile, t.View, t.Protractor, t.Ruler, t.MmScale, t.ZoomIn, t.ApplyAll, t.ShowStrokes])
            assert.ok(names.includes(name), `"${name}" among the pane's controls: ${names}`);
        const gauge = paneNodes.find((n) => n.name === t.Protractor && n.roledescription);
        // This Chromium hands the role's description over the debugging
        // protocol as UTF-8 read as Latin-1 (the page's attribute is right).
        const roleDescription = gauge?.roledescription === t.Gauge ? t.Gauge : Buffer.from(gauge?.roledescription ?? '', 'latin1').toString('utf8');
        assert.equal(roleDescription, t.Gauge);
        assert.ok(gauge.description?.includes('Page Up'), 'the gauge describes its keys');
        assert.ok(paneNodes.filter((n) => n.role === 'button' && n.name.startsWith(t.ApplyTo.split('%1')[0])).length === shown.items.length, 'each apply button names its group');
        await axe(page, `${slant}°, 1280 px`);

        // Beside the questionnaire, whose boxes keep the desktop's
        // arrangement (smaller) with no text out of its box.
        const place = await page.evaluate(() => {
            const form = document.getElementById('questionnaire').getBoundingClientRect();
            const pane = document.getElementById('Sample').getBoundingClientRect();
            const spilled = [...document.querySelectorAll('#questionnaire .option, #questionnaire legend')].filter((e) => {
                const box = e.closest('fieldset').getBoundingClientRect();
                const r = e.getBoundingClientRect();
                return r.right > box.right + 0.5 || r.bottom > box.bottom + 0.5 || (e.querySelector('span')?.getClientRects().length ?? 1) > 1;
            });
            return {
                beside: pane.left >= form.right - 1 && pane.top < form.bottom,
                spilled: spilled.map((e) => e.textContent),
                sideways: document.documentElement.scrollWidth - innerWidth,
            };
        });
        assert.ok(place.beside, 'the pane beside the questionnaire');
        assert.deepEqual(place.spilled, [], 'text out of its box beside the pane');
        assert.ok(place.sideways <= 0, 'no sideways scrolling');

        // Applied by keys: the radio ticked, and the report as if ticked by hand.
        const label = `${t.Apply}`;
        await page.focus('#SampleView');
        await tabTo(
            page,
            () => document.activeElement?.closest('li')?.dataset.group === 'RG3' && document.activeElement.tagName === 'BUTTON',
            'the slant suggestion',
        );
        assert.equal(await page.evaluate(() => document.activeElement.textContent), label);
        await page.keyboard.press('Enter');
        const suggested = await page.$eval('#RG3 .option.suggested input', (i) => i.value);
        assert.equal(await page.$eval(`#RG3 input[value="${suggested}"]`, (i) => i.checked), true, 'applied');
        const applied = await report(page);
        if (suggested !== before.RG3) assert.notEqual(applied, defaultReport, 'the report follows');
        await page.click('#N2');
        await page.click(`#RG3 input[value="${suggested}"]`);
        assert.equal(await report(page), applied, 'the same report as the option ticked by hand');
        await page.click('#N2');

        if (slant === 50) {
            // All at once, but a group the user chose alone stays so.
            const suggestions = await page.$$eval('#questionnaire .option.suggested input', (all) => all.map((i) => [i.name, i.value]));
            const other = option === '3' ? '4' : '3';
            await page.click(`#RG3 input[value="${other}"]`);
            await page.click('#SampleApplyAll');
            const now = await answers(page);
            assert.equal(now.RG3, other, "the user's own choice kept");
            for (const [name, value] of suggestions) if (name !== 'RG3') assert.equal(now[name], value, `${name} applied`);
            const said = await page.$eval('#SampleStatus', (s) => s.textContent);
            assert.ok(said.includes(await page.$eval('#RG3 > legend', (l) => l.textContent)), `the kept group named: ${said}`);
            // Cleared, no group is the user's: all of them apply.
            await page.click('#N2');
            await page.click('#SampleApplyAll');
            assert.equal((await answers(page)).RG3, option, 'applied after the form was cleared');
            await page.click('#N2');

            // Zoom and pan by keys, wheel and buttons.
            await page.focus('#SampleView');
            const fit = numbers(await transformOf(page, 'SampleStage'));
            await page.keyboard.press('+');
            const bigger = numbers(await transformOf(page, 'SampleStage'));
            assert.ok(bigger[2] > fit[2] * 1.2, `"+" zooms in: ${fit} → ${bigger}`);
            await page.keyboard.press('ArrowLeft');
            const panned = numbers(await transformOf(page, 'SampleStage'));
            assert.ok(panned[0] > bigger[0], 'an arrow pans');
            await page.keyboard.press('0');
            assert.deepEqual(numbers(await transformOf(page, 'SampleStage')), fit, '"0" fits it again');
            const box = await page.$eval('#SampleView', (v) => {
                const r = v.getBoundingClientRect();
                return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
            });
            await page.mouse.move(box.x, box.y);
            await page.mouse.wheel({ deltaY: -300 });
            await until(async () => numbers(await transformOf(page, 'SampleStage'))[2] > fit[2] * 1.2, 'the wheel to zoom in');
            await page.click('#SampleZoomFit');

            // A gauge (turned on above) moved by keys, then dragged by the mouse.
            assert.equal(await page.$eval('#GaugeProtractor', (g) => g.hidden), false);
            await page.focus('#SampleView');
            await tabTo(page, () => document.activeElement?.id === 'GaugeProtractor', 'the protractor');
            assert.equal(await page.$eval('#GaugeProtractorKeys', (n) => n.hidden), false, 'its keys shown while it has the focus');
            const start = numbers(await transformOf(page, 'GaugeProtractor'));
            await page.keyboard.press('ArrowRight');
            await page.keyboard.press('PageUp');
            const moved = numbers(await transformOf(page, 'GaugeProtractor'));
            assert.ok(moved[0] > start[0], 'moved right by a key');
            assert.ok(Math.abs(moved[2] - (start[2] - 1)) < 1e-6, `turned a degree by Page Up: ${start} → ${moved}`);
            const grip = await page.$eval('#GaugeProtractor .gauge-body', (l) => {
                const r = l.getBoundingClientRect();
                return { x: r.left + r.width / 2, y: r.top + r.height * 0.7 };
            });
            await page.mouse.move(grip.x, grip.y);
            await page.mouse.down();
            await page.mouse.move(grip.x + 40, grip.y + 30, { steps: 4 });
            await page.mouse.up();
            const dragged = numbers(await transformOf(page, 'GaugeProtractor'));
            const scale = numbers(await transformOf(page, 'SampleStage'))[2];
            assert.ok(Math.abs(dragged[0] - moved[0] - 40 / scale) < 2 / scale, `dragged with the mouse: ${moved} → ${dragged}`);
            assert.ok(Math.abs(dragged[1] - moved[1] - 30 / scale) < 2 / scale);

            // The scale set by keys: the millimetre gauge stretched over a
            // length, its millimetres given, "Задать масштаб" pressed; the
            // picture is measured again with it.
            assert.equal(await page.$eval('#SampleScaleNote', (n) => n.textContent), t.ScaleUnknown);
            await page.focus('#SampleView');
            await tabTo(page, () => document.activeElement?.id === 'GaugeScale', 'the millimetre gauge');
            const ends = () => page.$$eval('#GaugeScale .gauge-mark', (marks) => marks.map((m) => Number(m.getAttribute('x1'))));
            const [, before] = await ends();
            await page.keyboard.down('Shift');
            for (let i = 0; i < 10; i++) await page.keyboard.press('ArrowRight');
            await page.keyboard.up('Shift');
            const [, length] = await ends();
            assert.ok(length > before, `stretched by Shift and arrows: ${before} → ${length}`);
            await tabTo(page, () => document.activeElement?.id === 'SampleKnownMm', 'the length field');
            await page.keyboard.press('Backspace');
            await page.keyboard.type('4');
            const settled = await page.$eval('#Sample', (p) => Number(p.dataset.settled));
            await page.keyboard.press('Tab');
            await page.keyboard.press('Enter');
            await until(() => page.evaluate((s) => Number(document.getElementById('Sample').dataset.settled) > s, settled), 'measured with the scale');
            const note = await page.$eval('#SampleScaleNote', (n) => n.textContent);
            const perMm = Number(note.match(/[\d,]+(?= )/)[0].replace(',', '.'));
            assert.ok(note.startsWith(t.ScaleFromUser.split('%1')[0]), note);
            assert.ok(Math.abs(perMm - length / 4) <= 0.06, `${perMm} points a millimetre, the gauge spans ${length} over 4 mm`);
        }
        await page.close();
        console.log(`ok ${slant}°`);
    }

    // A phone: the pane above the questionnaire at 320 px, nothing scrolls
    // sideways, every button a finger's size; pinched and dragged by touch.
    // After the photo is chosen nothing leaves the page and nothing is kept.
    const file = save(folder, 'phone.jpg', await makeSample(browser, { slant: 50 }));
    const page = await newPage(browser);
    await page.emulate({ viewport: { width: 320, height: 640, isMobile: true, hasTouch: true }, userAgent: await browser.userAgent() });
    await prepare(page, { clock });
    await openSite(page, server.origin);
    const requests = [];
    page.on('request', (request) => requests.push({ url: request.url(), method: request.method(), body: request.postData() }));
    await page.evaluate(() => {
        localStorage.clear();
        sessionStorage.clear();
    });
    const cachedBefore = await page.evaluate(async () => (await Promise.all((await caches.keys()).map(async (k) => (await (await caches.open(k)).keys()).length))).reduce((a, b) => a + b, 0));
    const input = await page.$('#SampleFile');
    await input.uploadFile(file);
    await measured(page);
    const layout = await page.evaluate(() => ({
        above: document.getElementById('Sample').getBoundingClientRect().bottom <= document.getElementById('questionnaire').getBoundingClientRect().top + 1,
        sideways: document.documentElement.scrollWidth - innerWidth,
        small: [...document.querySelectorAll('#Sample button, #Sample .sample-button, #Sample .sample-check')]
            .filter((e) => e.checkVisibility())
            .map((e) => ({ e, r: e.getBoundingClientRect() }))
            .filter(({ r }) => r.width < 44 || r.height < 44)
            .map(({ e, r }) => `${e.id || e.textContent} ${r.width}×${r.height}`),
    }));
    assert.ok(layout.above, 'the pane above the questionnaire');
    assert.ok(layout.sideways <= 0, `scrolls sideways by ${layout.sideways} px`);
    assert.deepEqual(layout.small, [], 'touch targets under 44 × 44 px');
    await axe(page, '320 px');

    // Pinch: two fingers apart zoom in; one finger pans.
    const cdp = await page.createCDPSession();
    await page.evaluate(() => document.getElementById('SampleView').scrollIntoView());
    const at = await page.$eval('#SampleView', (v) => {
        const r = v.getBoundingClientRect();
        return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    });
    const fingers = (spread) => [
        { x: at.x - spread, y: at.y, id: 1 },
        { x: at.x + spread, y: at.y, id: 2 },
    ];
    const fit = numbers(await transformOf(page, 'SampleStage'));
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: fingers(20) });
    for (const spread of [30, 40, 50, 60]) await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: fingers(spread) });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await until(async () => numbers(await transformOf(page, 'SampleStage'))[2] > fit[2] * 2, 'the pinch to zoom in');
    const pinched = numbers(await transformOf(page, 'SampleStage'));
    await page.touchscreen.touchStart(at.x, at.y);
    await page.touchscreen.touchMove(at.x + 30, at.y + 10);
    await page.touchscreen.touchEnd();
    const dragged = numbers(await transformOf(page, 'SampleStage'));
    assert.ok(dragged[0] > pinched[0] + 20, `one finger pans: ${pinched} → ${dragged}`);

    const foreign = requests.filter((r) => !r.url.startsWith(server.origin + '/'));
    assert.deepEqual(foreign, [], 'requests to other origins');
    assert.deepEqual(requests.filter((r) => r.method !== 'GET' || r.body), [], 'anything sent');
    // The worker's list: each file by the address the page asks for it by.
    const listed = JSON.parse(readFileSync(join(process.env.POCHERKON_WEB_SITE, 'sw.js'), 'utf8').match(/const FILES = (\{[^}]*\});/)[1]);
    const site = new Set(Object.keys(listed).map((f) => f.replace(/^\.\//, '').replace(/\?.*/, '')));
    for (const r of requests) assert.ok(site.has(new URL(r.url).pathname.slice(1)), `${r.url} is one of the site's files`);
    const kept = await page.evaluate(async () => ({
        local: localStorage.length,
        session: sessionStorage.length,
        databases: (await indexedDB.databases?.())?.length ?? 0,
        cookies: document.cookie,
        cached: (await Promise.all((await caches.keys()).map(async (k) => (await (await caches.open(k)).keys()).length))).reduce((a, b) => a + b, 0),
    }));
    assert.deepEqual({ ...kept, cached: undefined }, { local: 0, session: 0, databases: 0, cookies: '', cached: undefined }, 'nothing stored');
    assert.ok(kept.cached <= Math.max(cachedBefore, site.size), 'nothing cached beyond the site');
    await page.close();
    console.log('ok phone');
} finally {
    await close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
}
