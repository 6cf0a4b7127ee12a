// The printed report (the browser's print to PDF with the page's print
// stylesheet) holds every line of the report whole and nothing of the form,
// with the footer on every page; "Печать…" and Ctrl+P ask the browser to
// print.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { goldens, launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();
const scratch = mkdtempSync(join(tmpdir(), 'pocherkon-print-'));
const squeeze = (text) => text.replace(/\s+/g, ' ').trim();

try {
    const golden = goldens.find((g) => g.file === 'options-0.txt'); // every mark: the longest report
    const page = await newPage(browser, { width: 1280, height: 900 });
    await prepare(page, { clock: golden.clock });
    await openSite(page, server.origin);
    await page.evaluate(() => {
        window.printed = 0;
        window.print = () => ++window.printed;
    });
    for (const [name, value] of Object.entries(golden.answers)) {
        if (typeof value === 'number') await page.click(`#${name} input[value="${value}"]`);
        else if (value) await page.click(`#${name}`);
    }
    await page.click('#N7');
    await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
    const lines = await page.$eval('#Memo1', (m) => m.value.split('\n'));

    await page.click('#Print');
    await page.focus('#Memo1');
    await page.keyboard.down('Control');
    await page.keyboard.press('p');
    await page.keyboard.up('Control');
    assert.equal(await page.evaluate(() => window.printed), 2, '"Печать…" and Ctrl+P print');

    const pdf = join(scratch, 'report.pdf');
    writeFileSync(pdf, await page.pdf({ format: 'A4', displayHeaderFooter: false }));
    const pages = execFileSync('pdftotext', ['-enc', 'UTF-8', pdf, '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim());
    const text = squeeze(pages.join(' '));
    for (const line of lines.filter((l) => l.trim())) assert.ok(text.includes(squeeze(line)), `printed: ${line}`);
    // Lines in their order: each found after the one before.
    let at = 0;
    for (const line of lines.filter((l) => l.trim())) {
        at = text.indexOf(squeeze(line), at);
        assert.ok(at >= 0, `in order: ${line}`);
    }
    assert.ok(!text.includes('Нажим - сила давления на перо'), 'the form is not printed');
    for (const [i, content] of pages.entries()) {
        assert.match(content, /Почеркон — Врачебное заключение/, `the footer on page ${i + 1}`);
        assert.match(content, new RegExp(`стр\\. ${i + 1} из ${pages.length}`), `the page number on page ${i + 1}`);
    }
    // Lines are not cut at the paper's edge: the 88-character rule is whole.
    const rule = '_'.repeat(88);
    assert.ok(execFileSync('pdftotext', ['-enc', 'UTF-8', '-raw', pdf, '-'], { encoding: 'utf8' }).includes(rule));
    console.log(`ok ${pages.length} page(s)`);
} finally {
    await close();
    await server.close();
    rmSync(scratch, { recursive: true, force: true });
}
