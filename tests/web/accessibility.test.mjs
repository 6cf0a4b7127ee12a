// What assistive technology is given: every control named, every group
// named by its legend, the menu as a menu bar, dialogs as modal dialogs
// named by their captions; and axe-core finding no violation at a phone's
// and a desktop's width, with and without a dialog open.
import assert from 'node:assert/strict';
import { checkAxe as axe, launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();

const flatten = (node, out = []) => {
    out.push(node);
    for (const child of node.children ?? []) flatten(child, out);
    return out;
};
const tree = async (page) => flatten(await page.accessibility.snapshot({ interestingOnly: false }));

try {
    for (const width of [1280, 768, 320]) {
        const page = await newPage(browser, { width, height: 800 });
        await page.setBypassCSP(true);
        await prepare(page);
        await openSite(page, server.origin);
        await axe(page, `${width} px`);

        if (width === 1280) {
            const nodes = await tree(page);
            const byRole = (role) => nodes.filter((n) => n.role === role);
            const radios = byRole('radio');
            const boxes = byRole('checkbox');
            assert.equal(radios.length, 65);
            assert.equal(boxes.length, 4);
            for (const control of [...radios, ...boxes]) assert.ok(control.name?.trim(), `a ${control.role} without a name`);
            // The groups by their legends, in the page's order.
            const legends = await page.$$eval('#questionnaire legend', (all) => all.map((l) => l.textContent));
            const groups = byRole('group').map((g) => g.name);
            assert.deepEqual(groups.filter((name) => legends.includes(name)), legends, 'each group named by its legend');
            assert.equal(byRole('menubar').length, 1);
            const items = byRole('menuitem').map((i) => i.name);
            assert.deepEqual(items.slice(0, 4), ['Программа', 'Очистить', 'Диагноз', 'Как проводить исследование']);
            assert.equal(nodes.find((n) => n.name === 'Программа').haspopup, 'menu');
        }

        // The report window and a box, as dialogs, each checked by axe.
        await page.evaluate(() => document.getElementById('N7').click());
        await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
        await until(async () => !(await tree(page)).some((n) => n.role === 'radio'), 'the form out of reach behind the report');
        let nodes = await tree(page);
        const dialog = nodes.find((n) => n.role === 'dialog');
        assert.equal(dialog?.name, 'Врачебное заключение');
        assert.equal(dialog.modal, true);
        const memo = nodes.find((n) => n.role === 'textbox');
        assert.equal(memo.name, 'Текст заключения');
        assert.equal(memo.readonly, true);
        assert.equal(memo.multiline, true);
        assert.ok(!nodes.some((n) => n.role === 'radio'), 'the form is out of reach behind the modal report');
        await axe(page, `${width} px, report window`);
        // Read line by line: the arrow keys move a caret from line to line.
        if (width === 1280) {
            const lines = await page.$eval('#Memo1', (m) => m.value.split('\n'));
            const starts = lines.map((_, i) => lines.slice(0, i).join('\n').length + (i ? 1 : 0));
            for (let line = 1; line <= 4; ++line) {
                await page.keyboard.press('ArrowDown');
                const at = await page.$eval('#Memo1', (m) => m.selectionStart);
                assert.ok(at >= starts[line] && at <= starts[line] + lines[line].length, `ArrowDown to line ${line + 1} of the report, caret at ${at}`);
            }
            await page.keyboard.press('ArrowUp');
            const at = await page.$eval('#Memo1', (m) => m.selectionStart);
            assert.ok(at >= starts[3] && at <= starts[3] + lines[3].length, 'ArrowUp back a line');
            // Nothing typed changes it.
            await page.keyboard.type('x');
            await page.keyboard.press('Enter');
            await page.keyboard.press('Backspace');
            assert.deepEqual(await page.$eval('#Memo1', (m) => m.value.split('\n')), lines, 'the report as it was');
        }
        await page.click('#Button1');
        // Back where it was opened (the menu button on a phone), named.
        const back = width < 768 ? { role: 'button', name: 'Почеркон' } : { role: 'menuitem', name: 'Диагноз' };
        await until(async () => {
            const focused = (await tree(page)).find((n) => n.focused);
            return focused?.role === back.role && focused.name === back.name;
        }, `${width} px: the focus back on "${back.name}", named`);

        await page.evaluate(() => document.getElementById('N5').click());
        await until(() => page.$eval('#MessageBox', (d) => d.open), 'the first box');
        nodes = await tree(page);
        const box = nodes.find((n) => n.role === 'dialog');
        assert.equal(box?.name, 'ШАГ 1');
        assert.equal(box.modal, true);
        assert.match(box.description ?? '', /Возьмите четверть/);
        await until(async () => !(await tree(page)).some((n) => n.role === 'radio'), 'the form out of reach behind the box');
        await axe(page, `${width} px, information box`);
        // Every step a new dialog with its own OK, named by its caption.
        if (width === 1280) {
            const steps = [];
            for (let step = 1; step <= 11; ++step) {
                const focused = await until(async () => {
                    const nodes = await tree(page);
                    const dialog = nodes.find((n) => n.role === 'dialog');
                    const ok = nodes.find((n) => n.focused);
                    return dialog && ok?.name === 'OK' && { caption: dialog.name, text: dialog.description };
                }, `step ${step} focused`);
                const handle = await page.evaluateHandle(() => document.activeElement);
                assert.ok(!(await Promise.all(steps.map((s) => s.handle.evaluate((a, b) => a === b, handle)))).some(Boolean), `step ${step}: a new OK button`);
                steps.push({ ...focused, handle });
                await page.keyboard.press('Enter');
                await until(() => handle.evaluate((ok) => !ok.closest('dialog').open), `step ${step} to close`);
            }
            const captions = steps.map((s) => s.caption);
            assert.equal(new Set(captions).size, 11, 'eleven captions');
            assert.deepEqual([captions[0], captions[10]], ['ШАГ 1', 'ПОЕХАЛИ !!!']);
            assert.ok(steps.every((s) => s.text.trim()), 'each step with its text');
        }
        await page.close();
        console.log(`ok ${width}`);
    }
} finally {
    await close();
    await server.close();
}
