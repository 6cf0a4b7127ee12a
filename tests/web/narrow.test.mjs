// Reading and tapping at every width, with real touch and mouse events:
// on a narrow screen every command of the open menu works at the first tap
// (the menu does not move under the finger), the open menu fits the screen,
// the menu closes once a tap or the focus leaves it, "Диагноз" is offered
// again after the long form, wrapped labels keep their spacing and the
// report wraps under its own indent with its rule whole; on a wide screen
// the title and menu start where the form does and the report window is as
// wide as its longest line.
import assert from 'node:assert/strict';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();

const isOpen = (page, id) => page.$eval(`#${id}`, (d) => d.open);
const expanded = (page) => page.$eval('#MenuButton', (b) => b.getAttribute('aria-expanded') === 'true');
// The middle of an element, scrolled into view first.
async function centre(page, selector) {
    await page.$eval(selector, (e) => e.scrollIntoView({ block: 'center' }));
    const box = await (await page.$(selector)).boundingBox();
    return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}
const tap = async (page, selector) => {
    const { x, y } = await centre(page, selector);
    await page.touchscreen.tap(x, y);
};
const click = async (page, selector) => {
    const { x, y } = await centre(page, selector);
    await page.mouse.click(x, y);
};
const dismiss = async (page, id) => {
    await page.keyboard.press('Escape');
    await until(async () => !(await isOpen(page, id)), `${id} to close`);
};
// The walkthrough's eleven boxes, each a new one.
const walkThrough = async (page) => {
    for (let step = 1; step <= 11; ++step) {
        await until(() => page.$eval('#MessageBox', (d) => d.open && document.activeElement === d.querySelector('#MessageBoxOk')), `step ${step}`);
        const box = await page.$('#MessageBox');
        await page.keyboard.press('Escape');
        await until(() => box.evaluate((d) => !d.open), `step ${step} to close`);
    }
};

// Each command of the menu, opened by the menu button and "Программа":
// what shows that it ran.
const commands = [
    { id: 'N2', ran: (page) => page.$eval('#RG6 input[value="0"]', (i) => !i.checked) },
    { id: 'N7', ran: (page) => isOpen(page, 'Form2'), close: (page) => dismiss(page, 'Form2') },
    { id: 'N5', ran: (page) => isOpen(page, 'MessageBox'), close: walkThrough },
];

try {
    for (const width of [320, 375]) {
        const page = await newPage(browser, { width, height: 640 });
        await page.emulate({ viewport: { width, height: 640, hasTouch: true, isMobile: true }, userAgent: await browser.userAgent() });
        await prepare(page);
        await openSite(page, server.origin);
        for (const [how, press] of [
            ['tap', tap],
            ['click', click],
        ])
            for (const command of commands) {
                await page.$eval('#RG6 input[value="0"]', (i) => (i.checked = true));
                await press(page, '#MenuButton');
                await until(() => expanded(page), 'the menu to open');
                await press(page, '#N1');
                await until(() => page.$eval('#N1Menu', (m) => !m.hidden), '"Программа" to open');
                const sideways = await page.evaluate(() => document.documentElement.scrollWidth - innerWidth);
                assert.ok(sideways <= 0, `${width} px: the open menu scrolls the page sideways by ${sideways} px`);
                const right = await page.$eval('#N1Menu', (m) => m.getBoundingClientRect().right);
                assert.ok(right <= width, `${width} px: the open menu ends at ${right} px`);
                await press(page, `#${command.id}`);
                await until(() => command.ran(page), `${width} px: the first ${how} on ${command.id} to run it`, 10000);
                if (command.close) await command.close(page);
                await until(async () => !(await expanded(page)), 'the menu to close after its command');
            }

        // The menu closes once a tap lands outside it, or the focus leaves.
        await tap(page, '#MenuButton');
        await until(() => expanded(page), 'the menu to open');
        await tap(page, '#RG2 legend');
        await until(async () => !(await expanded(page)), `${width} px: a tap outside to close the menu`);
        await tap(page, '#MenuButton');
        await until(() => expanded(page), 'the menu to open again');
        await page.keyboard.press('End');
        await page.keyboard.press('Tab');
        await until(async () => !(await expanded(page)), `${width} px: the focus leaving to close the menu`);

        // "Диагноз" where the long form ends.
        await tap(page, '#N7Again');
        await until(() => isOpen(page, 'Form2'), `${width} px: "Диагноз" after the form`);
        // The report wrapped to the width: nothing to scroll sideways, each
        // continuation two spaces further in than its line's text, the rule
        // one line.
        const report = await page.$eval('#Memo1', (m) => ({ shown: m.value.split('\n'), fits: m.scrollWidth <= m.clientWidth }));
        assert.ok(report.fits, `${width} px: the report scrolls sideways`);
        const lead = (line) => line.length - line.trimStart().length;
        let continued = 0;
        for (let i = 1; i < report.shown.length; ++i) {
            const line = report.shown[i];
            if (!line.trim() || /^_+$/.test(line)) continue;
            // A continuation: more indented than the line before, which
            // does not end a sentence-sized line of its own.
            if (lead(line) === lead(report.shown[i - 1]) + 2 && report.shown[i - 1].trim()) ++continued;
        }
        assert.ok(continued >= 5, `${width} px: wrapped lines go on under their own indent (${continued} continuations)`);
        const rules = report.shown.filter((line) => /^_{10,}$/.test(line));
        assert.equal(rules.length, 2, `${width} px: the two rules each on one line`);
        await dismiss(page, 'Form2');

        // Wrapped option labels with the space round them of one-line ones.
        const gaps = await page.evaluate(() =>
            [...document.querySelectorAll('#questionnaire fieldset')].flatMap((set) => {
                const spans = [...set.querySelectorAll('.option span')].map((s) => s.getBoundingClientRect());
                return spans.slice(1).map((r, i) => r.top - spans[i].bottom);
            }),
        );
        const least = Math.min(...gaps);
        assert.ok(least >= 8, `${width} px: ${least} px between two options' texts`);
        await page.close();
        console.log(`ok ${width}`);
    }

    // Wide: the desktop's arrangement, no command after the form, the title
    // where the form starts, the report window as wide as its longest line.
    for (const width of [1280, 1920]) {
        const page = await newPage(browser, { width, height: 1000 });
        await prepare(page);
        await openSite(page, server.origin);
        assert.equal(await page.$eval('#N7Again', (b) => b.checkVisibility()), false, `${width} px: no second "Диагноз"`);
        const [title, form] = await page.evaluate(() =>
            ['h1', '#questionnaire'].map((s) => document.querySelector(s).getBoundingClientRect().left),
        );
        assert.ok(Math.abs(title - form) <= 2, `${width} px: the title at ${title} px, the form at ${form} px`);
        await click(page, '#N7');
        await until(() => isOpen(page, 'Form2'), 'the report window');
        const whole = await page.$eval('#Memo1', (m) => m.scrollWidth <= m.clientWidth);
        assert.equal(whole, width >= 1920, `${width} px: every line of the report whole in the window`);
        await page.close();
        console.log(`ok ${width}`);
    }
} finally {
    await close();
    await server.close();
}
