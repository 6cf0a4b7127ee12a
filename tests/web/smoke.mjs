// The smoke run every other engine gets, through a small driver of its own:
// the page loads and gets ready (from a server, and from the folder as
// file://), answers are given by clicking, "Диагноз" shows the report of a
// golden file, and "Сохранить" downloads its bytes (neither engine has a
// save dialog a page can open).
//
// A driver has open(url), run(fn, ...args) (fn's value, evaluated in the
// page), click(selector) (a real click) and downloads (the folder where the
// browser puts what it downloads).
import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { decodeReport, fixClock, goldenBytes, goldenDir, goldens, until } from './harness.mjs';

// Non-default answers in every group and one mark: each click counts.
const golden = goldens.find((g) => g.file === 'options-1.txt');

// The names the golden files were written with come from the browser's
// default locale; say so plainly when the browser was not given Russian.
function localeNames() {
    const at = Date.UTC(2024, 2, 20, 12);
    return [
        new Intl.DateTimeFormat(undefined, { weekday: 'long', timeZone: 'UTC' }).format(at),
        new Intl.DateTimeFormat(undefined, { month: 'long', timeZone: 'UTC' }).format(at),
    ];
}

export async function smoke(driver, url) {
    const expected = goldenBytes(join(goldenDir, golden.file));
    const file = join(driver.downloads, 'Диагноз.txt');
    rmSync(file, { force: true }); // an earlier run's, which would rename this one
    await driver.open(url);
    await until(() => driver.run(() => document.documentElement.dataset.ready === '1'), 'the page to be ready');
    assert.deepEqual(await driver.run(localeNames), ['среда', 'март'], "the browser's default locale is Russian");
    // Fixed once loaded: the page reads the clock only for "Диагноз".
    await driver.run(fixClock, golden.clock);

    for (const [name, value] of Object.entries(golden.answers)) {
        if (typeof value === 'number') await driver.click(`#${name} input[value="${value}"]`);
        else if ((await driver.run((id) => document.getElementById(id).checked, name)) !== value) await driver.click(`#${name}`);
    }
    const chosen = await driver.run(() => [...document.querySelectorAll('#questionnaire input:checked')].map((i) => i.id || `${i.name}=${i.value}`));
    const wanted = Object.entries(golden.answers).flatMap(([name, value]) =>
        typeof value === 'number' ? [`${name}=${value}`] : value ? [name] : [],
    );
    assert.deepEqual(chosen.sort(), wanted.sort(), 'the answers clicked');

    await driver.click('#N7');
    await until(() => driver.run(() => document.getElementById('Form2').open), 'the report window');
    const shown = await driver.run(() => document.getElementById('Memo1').value.split('\n'));
    assert.deepEqual(shown, decodeReport(expected), 'the report window');

    // No save dialog a page can open: "Сохранить" is a download.
    assert.equal(await driver.run(() => typeof window.showSaveFilePicker), 'undefined', 'the engine has no save dialog for pages');
    await driver.click('#Button2');
    // Complete once it has the golden file's length under its own name (a
    // browser may make it empty first and fill it from a partial file).
    // Wrong bytes of that length fail below; any other outcome waits out
    // the limit and then shows what the folder holds.
    try {
        await until(() => existsSync(file) && readFileSync(file).length === expected.length, 'the download');
    } catch (error) {
        const held = readdirSync(driver.downloads).map((name) => `${name}: ${readFileSync(join(driver.downloads, name)).length} bytes`);
        throw new Error(`${error.message}; the downloads folder holds ${JSON.stringify(held)}, the golden file ${expected.length} bytes`);
    }
    assert.ok(readFileSync(file).equals(expected), 'the downloaded bytes equal the golden file');
}

const isOpen = (driver, id) => driver.run((name) => document.getElementById(name)?.open === true, id);
const expanded = (driver) => driver.run(() => document.getElementById('MenuButton').getAttribute('aria-expanded') === 'true');

// A narrow screen (the driver's resize(width, height) makes one): the open
// "Программа" fits the screen and the page does not scroll sideways, and
// each command in it works at the first click, the column not moving under
// the pointer. The information boxes and the report are closed by their
// buttons.
const narrowCommands = [
    { id: 'N2', ran: (driver) => driver.run(() => !document.querySelector('#RG6 input[value="0"]').checked) },
    {
        id: 'N7',
        ran: (driver) => isOpen(driver, 'Form2'),
        close: async (driver) => {
            await driver.click('#Button1');
            await until(async () => !(await isOpen(driver, 'Form2')), 'the report window to close');
        },
    },
    {
        id: 'N5',
        ran: (driver) => isOpen(driver, 'MessageBox'),
        close: async (driver) => {
            for (let step = 1; step <= 11; ++step) {
                const caption = await driver.run(() => document.getElementById('MessageBoxCaption').textContent);
                await driver.click('#MessageBoxOk');
                if (step < 11)
                    await until(
                        () => driver.run((was) => document.getElementById('MessageBoxCaption').textContent !== was, caption),
                        `step ${step + 1}`,
                    );
            }
            await until(async () => !(await isOpen(driver, 'MessageBox')), 'the walkthrough to end');
        },
    },
];

export async function narrowScreen(driver, url, width) {
    await driver.resize(width, 700);
    await driver.open(url);
    await until(() => driver.run(() => document.documentElement.dataset.ready === '1'), 'the page to be ready');
    const inner = await driver.run(() => innerWidth);
    assert.ok(await driver.run(() => matchMedia(getComputedStyle(document.documentElement).getPropertyValue('--narrow')).matches), `${inner} px is a narrow screen`);
    for (const command of narrowCommands) {
        await driver.run(() => (document.querySelector('#RG6 input[value="0"]').checked = true));
        await driver.click('#MenuButton');
        await until(() => expanded(driver), 'the menu to open');
        await driver.click('#N1');
        await until(() => driver.run(() => !document.getElementById('N1Menu').hidden), '"Программа" to open');
        const sideways = await driver.run(() => document.documentElement.scrollWidth - innerWidth);
        assert.ok(sideways <= 0, `${inner} px: the open menu scrolls the page sideways by ${sideways} px`);
        const right = await driver.run(() => document.getElementById('N1Menu').getBoundingClientRect().right);
        assert.ok(right <= inner, `${inner} px: the open menu ends at ${right} px`);
        await driver.click(`#${command.id}`);
        await until(() => command.ran(driver), `${inner} px: the first click on ${command.id} to run it`, 10000);
        await command.close?.(driver);
        await until(async () => !(await expanded(driver)), 'the menu to close after its command');
    }
    return inner;
}

// The report's date names in the languages the user asked the browser for
// (navigator.languages, here Russian) when the engine's own default
// locale is another (English).
export async function askedLanguages(driver, url) {
    await driver.open(url);
    await until(() => driver.run(() => document.documentElement.dataset.ready === '1'), 'the page to be ready');
    assert.deepEqual(await driver.run(localeNames), ['Wednesday', 'March'], "the engine's default locale is English");
    assert.equal(await driver.run(() => navigator.languages[0]), 'ru-RU', 'Russian asked for');
    await driver.run(fixClock, golden.clock);
    await driver.click('#N7');
    await until(() => isOpen(driver, 'Form2'), 'the report window');
    const line = await driver.run(() => document.getElementById('Memo1').value.split('\n')[1]);
    assert.equal(line, decodeReport(goldenBytes(join(goldenDir, golden.file)))[1], 'the date line in Russian');
}
