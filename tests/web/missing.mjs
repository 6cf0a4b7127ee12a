// The checks of the page without JavaScript or without WebAssembly that
// every engine gets, through a driver: open(url), run(fn, ...args) (fn's
// value, evaluated in the page), click(selector) (a real click) and, for a
// page whose scripts do not run, text() (what the page shows as text).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { until } from './harness.mjs';

const tablesPath = process.env.POCHERKON_WEB_TABLES;
const createCore = (await import(tablesPath)).default;
export const t = (await createCore({ wasmBinary: readFileSync(tablesPath.replace(/\.js$/, '.wasm')) })).tables();
const c = t.captions;

const visibleText = (selector) => {
    const element = document.querySelector(selector);
    return element?.checkVisibility() ? element.textContent.trim() : null;
};
const boxShows = () => {
    const box = document.getElementById('MessageBox');
    return box.open ? [box.querySelector('h2').textContent, box.querySelector('p').textContent] : null;
};

// Without WebAssembly: the word, then what works and what does not.
export async function withoutWebAssembly(driver, url, engine) {
    await driver.open(url);
    assert.equal(await driver.run(() => typeof WebAssembly), 'undefined', `${engine} runs no WebAssembly`);
    await until(() => driver.run(visibleText, '#NoCore'), `${engine}: the word that WebAssembly is missing`);
    assert.equal(await driver.run(visibleText, '#NoCore'), c.NoCore);
    await driver.click('#N1');
    await until(() => driver.run(() => !document.getElementById('N1Menu').hidden), `${engine}: "${c.N1}" opens`);
    await driver.click('#N3');
    await until(() => driver.run(boxShows), `${engine}: "${c.N3}"`);
    assert.deepEqual(await driver.run(boxShows), [t.messages.N3.caption, t.messages.N3.lines.join('\n')]);
    await driver.click('#MessageBoxOk');
    await until(async () => !(await driver.run(boxShows)), `${engine}: the box closes`);
    await driver.click('#N7');
    await until(() => driver.run(boxShows), `${engine}: "${c.N7}" says why not`);
    assert.deepEqual(await driver.run(boxShows), [t.title, c.NoCore]);
    await driver.click('#MessageBoxOk');
    assert.equal(await driver.run(() => document.getElementById('Form2').open), false, `${engine}: no report window`);
}

// The word that JavaScript is missing, from the page as built: there only
// when scripts do not run.
export async function withoutJavaScript(driver, url, engine, scripts) {
    await driver.open(url);
    assert.equal((await driver.text()).includes(c.NoScript), !scripts, `${engine}: the word that JavaScript is missing`);
}
