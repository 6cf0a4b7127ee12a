// The saved report equals the golden file, byte for byte, for answers given
// by clicking the form and a fixed clock: through the browser's save dialog,
// through a download where there is none, and as the window shows it; and
// what a cancelled or failed save does.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { decodeReport, goldenBytes, goldenDir, goldens, launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();
const downloads = mkdtempSync(join(tmpdir(), 'pocherkon-downloads-'));

async function answer(page, answers) {
    if (!answers) return;
    for (const [name, value] of Object.entries(answers)) {
        if (typeof value === 'number') await page.click(`#${name} input[value="${value}"]`);
        else if ((await page.$eval(`#${name}`, (box) => box.checked)) !== value) await page.click(`#${name}`);
    }
}

async function diagnose(page) {
    await page.click('#N7');
    await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
    return page.$eval('#Memo1', (memo) => memo.value.split('\n'));
}

try {
    // Chromium has a save dialog of its own that a page can open.
    const plain = await newPage(browser);
    await plain.goto(server.origin + '/', { waitUntil: 'load' });
    assert.equal(await plain.evaluate(() => typeof window.showSaveFilePicker), 'function', "Chromium's save dialog");
    await plain.close();

    for (const golden of goldens) {
        const expected = goldenBytes(join(goldenDir, golden.file));
        const page = await newPage(browser);
        await prepare(page, { clock: golden.clock });
        await openSite(page, server.origin);
        // Changed first, so that "Очистить" is shown to bring the defaults back.
        if (!golden.answers) {
            await page.click('#RG3 input[value="4"]');
            await page.click('#B2');
            await page.click('#N2');
        }
        await answer(page, golden.answers);
        assert.deepEqual(await diagnose(page), decodeReport(expected), `${golden.file}: the report window`);

        await page.click('#Button2');
        await until(() => page.evaluate(() => window.saved.length === 1), 'the save');
        const saved = Buffer.from(await page.evaluate(() => window.saved[0]));
        assert.ok(saved.equals(expected), `${golden.file}: the saved bytes`);
        const [call] = await page.evaluate(() => window.pickerCalls);
        assert.equal(call.suggestedName, 'Диагноз.txt');
        assert.deepEqual(call.types[0].accept, { 'text/plain': ['.txt'] });
        assert.equal(call.types[0].description, 'Диагноз', 'the file type the dialog shows');

        // Saved again: the dialog starts from the file chosen before.
        await page.keyboard.down('Control');
        await page.keyboard.press('s');
        await page.keyboard.up('Control');
        await until(() => page.evaluate(() => window.saved.length === 2), 'the second save');
        assert.ok(Buffer.from(await page.evaluate(() => window.saved[1])).equals(expected));
        assert.equal((await page.evaluate(() => window.pickerCalls))[1].startIn, true);
        await page.close();
        console.log(`ok ${golden.file}`);
    }

    // A second diagnosis replaces the report rather than adding to it; a
    // browser without a save dialog downloads the same bytes.
    const golden = goldens[1];
    const expected = goldenBytes(join(goldenDir, golden.file));
    const page = await newPage(browser);
    await prepare(page, { clock: golden.clock, picker: false });
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await openSite(page, server.origin);
    await answer(page, golden.answers);
    await diagnose(page);
    await page.click('#Button1');
    assert.deepEqual(await diagnose(page), decodeReport(expected), 'the second report');
    await page.click('#Button2');
    const file = join(downloads, 'Диагноз.txt');
    await until(() => readdirSync(downloads).includes('Диагноз.txt') && readFileSync(file).length === expected.length, 'the download');
    assert.ok(readFileSync(file).equals(expected), 'the downloaded bytes');
    console.log('ok download');

    // Cancelling the save dialog does nothing; a failed write shows the
    // error in a box captioned with the program's name, and the report
    // window stays open with the focus back on "Сохранить".
    const failing = await newPage(browser);
    await prepare(failing);
    await openSite(failing, server.origin);
    await diagnose(failing);
    for (const [how, box] of [
        ['cancel', null],
        ['fail', { caption: 'Почеркон', text: 'The disk is full.' }],
    ]) {
        await failing.evaluate((how) => {
            window.showSaveFilePicker = async () => {
                if (how === 'cancel') throw new DOMException('The user aborted a request.', 'AbortError');
                return { createWritable: async () => ({ write: async () => { throw new Error('The disk is full'); } }) };
            };
        }, how);
        await failing.focus('#Button2');
        await failing.keyboard.press('Enter');
        if (box) {
            await until(() => failing.$eval('#MessageBox', (d) => d.open), 'the error box');
            assert.deepEqual(
                await failing.evaluate(() => ({
                    caption: document.getElementById('MessageBoxCaption').textContent,
                    text: document.getElementById('MessageBoxText').textContent,
                })),
                box,
            );
            await failing.keyboard.press('Enter');
        }
        await until(() => failing.evaluate(() => !document.getElementById('MessageBox').open), 'no box');
        await until(() => failing.evaluate(() => document.activeElement.id === 'Button2'), `${how}: the focus on "Сохранить"`);
        assert.equal(await failing.$eval('#Form2', (d) => d.open), true, `${how}: the report window stays`);
    }
    console.log('ok cancel and failure');
} finally {
    await close();
    await server.close();
    rmSync(downloads, { recursive: true, force: true });
}
