// What assistive technology is given: every control named, every group
// named by its legend, the menu as a menu bar, dialogs as modal dialogs
// named by their captions; and axe-core finding no violation at a phone's
// and a desktop's width, with and without a dialog open.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
const server = await serve();
const { browser, close } = await launch();

const flatten = (node, out = []) => {
    out.push(node);
    for (const child of node.children ?? []) flatten(child, out);
    return out;
};
const tree = async (page) => flatten(await page.accessibility.snapshot({ interestingOnly: false }));

// axe-core is put into the page through the debugging protocol, which the
// page's own policy of scripts does not cover.
async function axe(page, what) {
    const results = await page.evaluate(async (source) => {
        if (!window.axe) (0, eval)(source);
        return window.axe.run(document, { resultTypes: ['violations'] });
    }, axeSource);
    const found = results.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`);
    assert.deepEqual(found, [], `axe-core, ${what}`);
}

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
        await page.click('#Button1');

        await page.evaluate(() => document.getElementById('N5').click());
        await until(() => page.$eval('#MessageBox', (d) => d.open), 'the first box');
        nodes = await tree(page);
        const box = nodes.find((n) => n.role === 'dialog');
        assert.equal(box?.name, 'ШАГ 1');
        assert.match(box.description ?? '', /Возьмите четверть/);
        await axe(page, `${width} px, information box`);
        await page.close();
        console.log(`ok ${width}`);
    }
} finally {
    await close();
    await server.close();
}
