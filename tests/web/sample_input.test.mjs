// Pictures as they come: each bad one gets its clear word and leaves the
// questionnaire as it was, and the page answers throughout; what can be put
// right is, and the pane says so: a photo of 50 megapixels scaled down, one
// on its side or upside down turned, one whose EXIF says how to turn it
// shown as the camera was held.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';
import { corrupted, makeSample, sampleTexts, save, withOrientation } from './samples.mjs';

const t = await sampleTexts();
const server = await serve();
const { browser, close } = await launch();
const folder = mkdtempSync(join(tmpdir(), 'pocherkon-sample-input-'));

const answers = (page) =>
    page.evaluate(() => Object.fromEntries([...document.querySelectorAll('#questionnaire input:checked')].map((i) => [i.name || i.id, i.value])));

try {
    const writing = await makeSample(browser, { slant: 50 });
    // Drawn on its side (a quarter turn clockwise), then told by EXIF to be
    // turned back (orientation 8: a quarter turn anticlockwise).
    const sideways = await makeSample(browser, { slant: 50, turn: 1 });
    const cases = [
        { name: 'not an image', file: 'notes.jpg', bytes: Buffer.from('Это не снимок, а текст.\n'), state: 'refused', says: ['NotAnImage', 'Untouched'] },
        { name: 'a corrupt JPEG', file: 'broken.jpg', bytes: corrupted(writing), state: 'refused', says: ['Damaged', 'Untouched'] },
        { name: 'an empty page', file: 'empty.jpg', bytes: await makeSample(browser, { kind: 'empty' }), state: 'nowriting', says: ['EmptyPage', 'Untouched'] },
        { name: 'no writing', file: 'shapes.png', bytes: await makeSample(browser, { kind: 'shapes', type: 'image/png' }), state: 'nowriting', says: ['NotWriting', 'Untouched'] },
        { name: 'on its side', file: 'side.jpg', bytes: sideways, state: 'measured', says: ['TurnedSideways'], landscape: true },
        { name: 'upside down', file: 'over.jpg', bytes: await makeSample(browser, { slant: 50, turn: 2 }), state: 'measured', says: ['TurnedOver'], landscape: true },
        { name: 'turned by EXIF', file: 'exif.jpg', bytes: withOrientation(sideways, 8), state: 'measured', says: [], silent: ['TurnedSideways', 'TurnedOver'], landscape: true },
        {
            name: '50 megapixels',
            file: 'huge.jpg',
            bytes: await makeSample(browser, { width: 8660, height: 5774, slant: 50, quality: 0.8 }),
            state: 'measured',
            says: ['ScaledDown'],
            landscape: true,
            scaled: true,
        },
    ];
    const page = await newPage(browser);
    await prepare(page);
    await openSite(page, server.origin);
    // Answers of the user's own, which no picture may change.
    await page.click('#RG3 input[value="2"]');
    await page.click('#B2');
    const mine = await answers(page);
    for (const c of cases) {
        const input = await page.$('#SampleFile');
        const before = await page.$eval('#Sample', (p) => Number(p.dataset.settled ?? 0));
        await input.uploadFile(save(folder, c.file, c.bytes));
        // Settled, whatever came of it, since this file was chosen.
        await until(() => page.evaluate((before) => Number(document.getElementById('Sample').dataset.settled ?? 0) > before, before), `${c.name} settled`, 120000);
        const seen = await page.evaluate(() => ({
            state: document.getElementById('Sample').dataset.state,
            status: document.getElementById('SampleStatus').textContent,
            canvas: [document.getElementById('SampleCanvas').width, document.getElementById('SampleCanvas').height],
            suggestions: document.querySelectorAll('#SampleSuggestions li').length,
        }));
        assert.equal(seen.state, c.state, `${c.name}: ${seen.status}`);
        for (const name of c.says) {
            const words = t[name].split(/%\d/)[0];
            assert.ok(seen.status.includes(words), `${c.name} says "${t[name]}": ${seen.status}`);
        }
        for (const name of c.silent ?? []) assert.ok(!seen.status.includes(t[name]), `${c.name} needs no turning: ${seen.status}`);
        if (c.landscape) assert.ok(seen.canvas[0] > seen.canvas[1], `${c.name}: shown the right way up, ${seen.canvas}`);
        if (c.state === 'measured') assert.ok(seen.suggestions > 0, `${c.name}: measured`);
        else assert.equal(seen.suggestions, 0, `${c.name}: nothing suggested`);
        if (c.scaled) {
            assert.ok(seen.canvas[0] * seen.canvas[1] <= 2_000_000, `scaled down to ${seen.canvas}`);
            assert.match(seen.status, /50 Мп/);
        }
        if (c.name === 'upside down' || c.name === 'on its side' || c.name === 'turned by EXIF') {
            // Put right, the slant reads as the sample's: "45 градусов".
            const rg3 = await page.$eval('#RG3 .option.suggested input', (i) => i.value).catch(() => null);
            assert.equal(rg3, '0', `${c.name}: the slant read the right way up`);
        }
        assert.deepEqual(await answers(page), mine, `${c.name}: the questionnaire untouched`);
        // The page still answers: the menu's "Диагноз" opens the report.
        await page.click('#N7');
        await until(() => page.$eval('#Form2', (d) => d.open), `${c.name}: the report window`);
        await page.click('#Button1');
        console.log(`ok ${c.name}`);
    }
} finally {
    await close();
    await server.close();
    rmSync(folder, { recursive: true, force: true });
}
