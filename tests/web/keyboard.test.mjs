// The whole page by keyboard alone, with real key events: every group and
// mark in the desktop's tab order, the menu bar (and the menu button on a
// phone), the report window and the boxes, the focus back where it was
// after each dialog, and a report saved with Ctrl+S that equals the golden
// file for the answers typed.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { goldenBytes, goldenDir, goldens, launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();
const golden = goldens.find((g) => g.file === 'options-1.txt');
const tabOrder = ['RG1', 'RG2', 'RG3', 'RG4', 'RG5', 'RG6', 'RG7', 'RG8', 'RG9', 'B1', 'B2', 'B3', 'B4', 'RG11', 'RG12', 'RG13', 'RG14'];

const focused = (page) =>
    page.evaluate(() => {
        const e = document.activeElement;
        return { id: e.id || e.name, value: e.value, tag: e.tagName, group: e.closest('fieldset')?.id ?? null };
    });
const press = async (page, key, times = 1) => {
    for (let i = 0; i < times; ++i) await page.keyboard.press(key);
};
const chord = async (page, modifier, key) => {
    await page.keyboard.down(modifier);
    await page.keyboard.press(key);
    await page.keyboard.up(modifier);
};
const isOpen = (page, id) => page.$eval(`#${id}`, (d) => d.open);
// After a dialog closes, the focus comes back with its close event.
const focusBack = async (page, id, what) => {
    await until(async () => !(await page.evaluate(() => document.querySelector('dialog[open]'))), 'no dialog open');
    await until(async () => (await focused(page)).id === id, `${what}: the focus back on ${id}`, 10000);
};
const answers = (page) =>
    page.evaluate(() => Object.fromEntries(new FormData(document.getElementById('questionnaire'))));

async function walkthrough(page, dismissKeys) {
    const captions = [];
    for (let i = 0; i < 11; ++i) {
        await until(() => isOpen(page, 'MessageBox'), `box ${i + 1}`);
        captions.push(await page.$eval('#MessageBoxCaption', (c) => c.textContent));
        assert.equal((await focused(page)).id, 'MessageBoxOk', 'the focus is on OK');
        const text = await page.$eval('#MessageBoxText', (t) => t.textContent);
        await press(page, dismissKeys[i % dismissKeys.length]);
        if (i < 10) await until(async () => (await page.$eval('#MessageBoxText', (t) => t.textContent)) !== text, `box ${i + 2}`);
    }
    await until(async () => !(await isOpen(page, 'MessageBox')), 'the last box to close');
    return captions;
}

try {
    // Wide: the desktop's arrangement and menu bar.
    const page = await newPage(browser, { width: 1280, height: 900 });
    await prepare(page, { clock: golden.clock });
    await openSite(page, server.origin);
    assert.deepEqual(await focused(page), { id: 'RG1', value: '1', tag: 'INPUT', group: 'RG1' }, 'starts on the first group');

    // Each group once by Tab, its option chosen with the arrow keys; Space
    // ticks a mark.
    const visited = [];
    for (const [i, name] of tabOrder.entries()) {
        if (i) await press(page, 'Tab');
        const at = await focused(page);
        visited.push(at.id);
        const want = golden.answers[name];
        if (typeof want === 'number') {
            const from = Number(at.value);
            await press(page, want > from ? 'ArrowDown' : 'ArrowUp', Math.abs(want - from));
            assert.equal((await focused(page)).value, String(want), `${name} chosen`);
        } else if (want) {
            await press(page, ' ');
        }
    }
    assert.deepEqual(visited, tabOrder, 'the tab order');
    await press(page, 'Tab');
    assert.notEqual((await focused(page)).group, 'RG14', 'Tab leaves the last group');

    // Back to the menu bar: one stop before the form.
    await page.focus('#RG1 input:checked');
    await chord(page, 'Shift', 'Tab');
    assert.equal((await focused(page)).id, 'N1', 'the menu bar before the form');
    await press(page, 'ArrowRight', 2);
    assert.equal((await focused(page)).id, 'N7');
    await press(page, 'Enter');
    await until(() => isOpen(page, 'Form2'), 'the report window');
    assert.equal((await focused(page)).id, 'Memo1', 'the report window opens on its text');
    await chord(page, 'Control', 's');
    await until(() => page.evaluate(() => window.saved.length === 1), 'the save');
    const saved = Buffer.from(await page.evaluate(() => window.saved[0]));
    assert.ok(saved.equals(goldenBytes(join(goldenDir, golden.file))), 'the report of the answers typed');

    const stops = [];
    for (let i = 0; i < 4; ++i) {
        await press(page, 'Tab');
        stops.push((await focused(page)).id);
    }
    assert.deepEqual(stops, ['Copy', 'Print', 'Button2', 'Button1']);
    await press(page, 'Enter');
    await focusBack(page, 'N7', 'the report window closed');

    // Opened again, on the control that last had the focus; Escape closes.
    await press(page, 'Enter');
    await until(() => isOpen(page, 'Form2'), 'the report window again');
    assert.equal((await focused(page)).id, 'Button1');
    await press(page, 'Escape');
    await focusBack(page, 'N7', 'Escape');

    // The walkthrough: eleven boxes whichever key dismisses them.
    await press(page, 'ArrowRight');
    assert.equal((await focused(page)).id, 'N5');
    await press(page, 'Enter');
    const captions = await walkthrough(page, ['Enter', 'Escape', ' ']);
    assert.equal(captions.length, 11);
    assert.deepEqual([captions[0], captions[5], captions[10]], ['ШАГ 1', 'ШАГ 5,5', 'ПОЕХАЛИ !!!']);
    assert.equal(new Set(captions).size, 11, 'every step shown once');
    await focusBack(page, 'N5', 'the walkthrough');

    // The drop-down menu: arrows wrap round the bar, Down opens, Home and
    // End, Escape closes it onto its item.
    await press(page, 'ArrowRight');
    assert.equal((await focused(page)).id, 'N1', 'Right wraps round the bar');
    await press(page, 'ArrowDown');
    assert.equal((await focused(page)).id, 'N3');
    assert.equal(await page.$eval('#N1', (n) => n.getAttribute('aria-expanded')), 'true');
    await press(page, 'End');
    assert.equal((await focused(page)).id, 'N6');
    await press(page, 'ArrowDown');
    assert.equal((await focused(page)).id, 'N3', 'Down wraps round the menu');
    await press(page, 'ArrowUp', 2);
    assert.equal((await focused(page)).id, 'N8');
    await press(page, 'Escape');
    assert.equal((await focused(page)).id, 'N1');
    assert.equal(await page.$eval('#N1Menu', (m) => m.hidden), true);
    await press(page, 'ArrowUp');
    assert.equal((await focused(page)).id, 'N6', 'Up opens the menu on its last item');
    await press(page, 'ArrowRight');
    assert.equal((await focused(page)).id, 'N2', 'Right leaves the menu for the next item');
    assert.equal(await page.$eval('#N1Menu', (m) => m.hidden), true);
    await press(page, 'ArrowLeft');
    await press(page, 'Enter');
    await press(page, 'ArrowDown');
    await press(page, 'Enter');
    await until(() => isOpen(page, 'MessageBox'), 'the source box');
    assert.match(await page.$eval('#MessageBoxText', (t) => t.textContent), /Вельтрусова/);
    await press(page, 'Escape');
    await focusBack(page, 'N1', 'the source box');

    // "Очистить" puts every answer back.
    const defaults = await page.evaluate(() =>
        Object.fromEntries([...document.querySelectorAll('#questionnaire input[checked]')].map((i) => [i.name, i.value])),
    );
    assert.notDeepEqual(await answers(page), defaults);
    await press(page, 'ArrowRight');
    assert.equal((await focused(page)).id, 'N2');
    await press(page, ' ');
    assert.deepEqual(await answers(page), defaults, 'the defaults back');
    assert.equal((await focused(page)).id, 'N2');

    // By mouse: the drop-down menu opens on a click and closes on a click
    // anywhere else.
    await page.click('#N1');
    assert.equal(await page.$eval('#N1Menu', (m) => m.hidden), false);
    await page.mouse.click(1270, 790);
    await until(() => page.$eval('#N1Menu', (m) => m.hidden), 'a click outside to close the menu');

    // "Выход" from the menu: the session ends as the desktop's would, the
    // answers back to their defaults and the window asked to close.
    await page.evaluate(() => {
        window.closeAsked = 0;
        window.close = () => ++window.closeAsked;
    });
    await page.click('#RG6 input[value="0"]');
    await page.focus('#N2');
    await press(page, 'Home');
    await press(page, 'ArrowDown');
    await press(page, 'End');
    assert.equal((await focused(page)).id, 'N6');
    await press(page, 'Enter');
    assert.equal(await page.evaluate(() => window.closeAsked), 1);
    assert.deepEqual(await answers(page), defaults, 'the defaults back on leaving');
    await page.close();

    // A phone: the menu behind a button, in a column.
    const phone = await newPage(browser, { width: 320, height: 640 });
    await prepare(phone, { clock: golden.clock });
    await openSite(phone, server.origin);
    assert.equal((await focused(phone)).id, 'RG1');
    await chord(phone, 'Shift', 'Tab');
    assert.equal((await focused(phone)).id, 'MenuButton', 'the menu button before the form');
    await press(phone, 'Enter');
    assert.equal((await focused(phone)).id, 'N1');
    await press(phone, 'ArrowRight');
    assert.equal((await focused(phone)).id, 'N3', 'Right opens the menu in a column');
    await press(phone, 'ArrowLeft');
    await press(phone, 'ArrowDown', 2);
    assert.equal((await focused(phone)).id, 'N7', 'Down moves along the column');
    await press(phone, 'Enter');
    await until(() => isOpen(phone, 'Form2'), 'the report window on a phone');
    const fits = await phone.$eval('#Memo1', (m) => m.scrollWidth <= m.clientWidth);
    assert.ok(fits, 'the report wraps on a phone instead of scrolling sideways');
    await press(phone, 'Escape');
    await focusBack(phone, 'MenuButton', 'the report window on a phone');
    assert.equal(await phone.$eval('#MenuButton', (b) => b.getAttribute('aria-expanded')), 'false');
    console.log('ok');
} finally {
    await close();
    await server.close();
}
