// The sample pane's smoke run in the other engines, through the same small
// drivers as smoke.mjs: a sample drawn in the page is handed to the file
// button (as a chosen file would be), decoded, measured (in the worker, or
// on the page's thread from a folder), and shown with its overlays and
// suggestions, the questionnaire untouched.
import assert from 'node:assert/strict';
import { drawInPage } from './samples.mjs';
import { until } from './harness.mjs';

// One function the drivers can send (they send a function's text): draws
// the sample and gives it to the file button.
const chooseDrawn = new Function(
    'options',
    `return (async () => {
        const draw = ${drawInPage.toString()};
        const base64 = await draw(options);
        const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
        const transfer = new DataTransfer();
        transfer.items.add(new File([bytes], 'sample.jpg', { type: 'image/jpeg' }));
        const input = document.getElementById('SampleFile');
        input.files = transfer.files;
        input.dispatchEvent(new Event('change', { bubbles: true }));
        return true;
    })();`,
);

export async function smokeSample(driver, url) {
    await driver.open(url);
    await until(() => driver.run(() => document.documentElement.dataset.ready === '1'), 'the page to be ready');
    const before = await driver.run(() => [...document.querySelectorAll('#questionnaire input:checked')].map((i) => i.name || i.id));
    await driver.run(chooseDrawn, { width: 1600, height: 1100, kind: 'writing', slant: 50, lines: 7, type: 'image/jpeg', quality: 0.9, turn: 0, seed: 7 });
    await until(() => driver.run(() => Boolean(document.getElementById('Sample').dataset.settled)), 'the sample settled', 120000);
    const seen = await driver.run(() => ({
        state: document.getElementById('Sample').dataset.state,
        status: document.getElementById('SampleStatus').textContent,
        baselines: document.querySelectorAll('#SampleOverlay .baseline').length,
        suggestions: document.querySelectorAll('#SampleSuggestions li').length,
        described: document.querySelectorAll('#questionnaire input[aria-describedby]').length,
    }));
    assert.equal(seen.state, 'measured', seen.status);
    assert.equal(seen.baselines, 7, 'a baseline over each line');
    assert.ok(seen.suggestions > 0 && seen.described === seen.suggestions, `suggestions at their options: ${JSON.stringify(seen)}`);
    const after = await driver.run(() => [...document.querySelectorAll('#questionnaire input:checked')].map((i) => i.name || i.id));
    assert.deepEqual(after, before, 'nothing ticked');
}
