// Writes the static site: the page's form, menu and dialogs from the core's
// tables (through the same binding the page runs), the layout stylesheet
// from the core's layout table, the manifest, and the service worker's list
// of what to keep offline. Run by the build under Node:
//   node build_site.mjs --tables tables.js --module DIR --single FILE
//                       --sources web/ --out site/
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

const createCore = createRequire(import.meta.url)(args.tables);
// Handed the .wasm's bytes: this emscripten would fetch() it, which Node
// cannot do for a file.
const core = await createCore({ wasmBinary: readFileSync(args.tables.replace(/\.js$/, '.wasm')) });
const t = core.tables();

const escape = (text) =>
    text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const cssString = (text) => `"${text.replace(/["\\]/g, '\\$&')}"`;
const c = t.captions;

// The menu bar: top-level items left to right, the first opening a menu.
const item = (id, extra = '') =>
    `<li role="none"><button type="button" role="menuitem" id="${id}" tabindex="-1"${extra}>` +
    `${escape(c[id])}</button>`;
const menu = [
    '<ul role="menubar" id="MainMenu1" aria-orientation="horizontal">',
    item('N1', ' aria-haspopup="menu" aria-expanded="false" aria-controls="N1Menu"').replace(
        'tabindex="-1"',
        'tabindex="0"',
    ),
    '<ul role="menu" id="N1Menu" aria-labelledby="N1" hidden>',
    ...['N3', 'N4', 'N8', 'N6'].map((id) => item(id) + '</li>'),
    '</ul></li>',
    ...['N2', 'N7', 'N5'].map((id) => item(id) + '</li>'),
    '</ul>',
].join('\n');

// The form: groups and the marks' box in the desktop window's tab order.
const groups = new Map(t.groups.map((g) => [g.name, g]));
const fieldsets = t.layout.map(({ name }) => {
    if (name === t.marksBox) {
        const boxes = t.marks.map(
            (m) =>
                `<label class="option"><input type="checkbox" id="${m.name}" name="${m.name}">` +
                `<span>${escape(m.caption)}</span></label>`,
        );
        return `<fieldset id="${name}"><legend>${escape(t.marksCaption)}</legend>\n${boxes.join('\n')}\n</fieldset>`;
    }
    const g = groups.get(name);
    const options = g.options.map((label, i) => {
        const checked = i === g.defaultIndex ? ' checked' : '';
        // The desktop starts with the focus on the first group's choice.
        const focus = checked && name === t.layout[0].name ? ' autofocus' : '';
        return (
            `<label class="option"><input type="radio" name="${name}" value="${i}"${checked}${focus}>` +
            `<span>${escape(label)}</span></label>`
        );
    });
    return `<fieldset id="${name}" class="group"><legend>${escape(g.caption)}</legend>\n${options.join('\n')}\n</fieldset>`;
});

// Where each box stands when the window is wide enough: the desktop's pixels
// in ems of its font (its size in points at the layout's density, 72 points
// to the inch, unrounded), so the arrangement grows with the text and zoom.
// The text is a little denser than the page's, as the window's is.
const fontPixels = (t.fontPointSize * t.dotsPerInch) / 72;
const em = (px) => `${+(px / fontPixels).toFixed(3)}em`;
const dense = 0.95;
const rule = (id, r, extra = '') =>
    `#${id}{left:${em(r.left)};top:${em(r.top)};width:${em(r.width)};height:${em(r.height)}${extra}}`;
// Round the arrangement, the desktop's margin between a window's edge and
// its controls (the report text's inset).
const margin = t.memo1.left;
const wideWidth = t.client.width + 2 * margin;
const layoutCss = [
    '/* Written from the core\'s layout table when the site is built. */',
    // The report window at least the desktop's size; style.css lets it grow
    // to its longest line.
    `:root{--form2-width:${em(t.form2.width)};--form2-height:${em(t.form2.height)}}`,
    `@media (min-width: ${em(wideWidth)}) {`,
    `main{padding:${em(margin)}}`,
    // The title and the menu bar start where the form does.
    `.bar{padding-inline:max(0.5em,calc((100% - ${em(t.client.width * dense)}) / 2))}`,
    // The options shared out down each box.
    `#questionnaire{display:block;position:relative;font-size:${dense}em;line-height:1.15;` +
        `width:${em(t.client.width)};height:${em(t.client.height)}}`,
    '#questionnaire>fieldset{position:absolute;box-sizing:border-box;display:flex;' +
        'flex-direction:column;justify-content:space-evenly}',
    '.option{min-height:0;padding-block:0}',
    '#questionnaire legend,#questionnaire .option span{font-size:0.86em}',
    // The command again after the form is for long forms only.
    '.again{display:none}',
    ...t.layout.map((p) => rule(p.name, p)),
    '}',
    '@page{margin:15mm;',
    `@bottom-left{content:${cssString(c.PrintFooter)}}`,
    `@bottom-right{content:${c.PageNumber.split(/(%[12])/)
        .map((part) => ({ '%1': 'counter(page)', '%2': 'counter(pages)' })[part] ?? cssString(part))
        .join(' ')}}`,
    '}',
    '',
].join('\n');

const dialogs = `<dialog id="Form2" aria-modal="true" aria-labelledby="Form2Caption">
<h2 id="Form2Caption" class="caption">${escape(c.Form2)}</h2>
<textarea id="Memo1" aria-readonly="true" wrap="off" spellcheck="false" autocomplete="off" inputmode="none" aria-label="${escape(c.Memo1)}"></textarea>
<div class="buttons">
<button type="button" id="Copy">${escape(c.Copy)}</button>
<button type="button" id="Print">${escape(c.Print)}</button>
<span class="gap"></span>
<button type="button" id="Button2">${escape(c.Button2)}</button>
<button type="button" id="Button1">${escape(c.Button1)}</button>
</div>
</dialog>
<dialog id="MessageBox" aria-modal="true" aria-labelledby="MessageBoxCaption" aria-describedby="MessageBoxText">
<h2 id="MessageBoxCaption" class="caption"></h2>
<p id="MessageBoxText"></p>
<div class="buttons"><span class="gap"></span><button type="button" id="MessageBoxOk">${escape(c.Ok)}</button></div>
</dialog>`;

const src = (name) => readFileSync(join(args.sources, name), 'utf8');
const page = src('page.html')
    .replaceAll('{{TITLE}}', escape(t.title))
    .replaceAll('{{DESCRIPTION}}', escape(t.description))
    .replace('{{MENU}}', menu)
    .replace('{{FORM}}', fieldsets.join('\n'))
    .replace('{{AGAIN}}', `<button type="button" id="N7Again" data-command="N7">${escape(c.N7)}</button>`)
    .replace('{{DIALOGS}}', dialogs);

mkdirSync(args.out, { recursive: true });
const out = (name) => join(args.out, name);
writeFileSync(out('index.html'), page);
writeFileSync(out('layout.css'), layoutCss);
writeFileSync(
    out('manifest.webmanifest'),
    JSON.stringify(
        {
            name: t.title,
            short_name: t.title,
            description: t.description,
            lang: 'ru',
            start_url: './',
            scope: './',
            display: 'standalone',
            background_color: '#f0f0f0',
            theme_color: '#f0f0f0',
            icons: [{ src: 'icon.svg', sizes: 'any', type: 'image/svg+xml', purpose: 'any' }],
        },
        null,
        2,
    ) + '\n',
);
for (const name of ['style.css', 'app.js', 'core.js', 'dialogs.js', 'menu.js', 'report.js', 'icon.svg'])
    copyFileSync(join(args.sources, name), out(name));
for (const name of readdirSync(args.module)) copyFileSync(join(args.module, name), out(name));

// For pages opened from a folder: the core with its WebAssembly inside, and
// the modules joined in their order of use into one classic script (their
// imports are each other, their exports names in the one scope).
copyFileSync(args.single, out('local-core.js'));
const modules = ['core.js', 'dialogs.js', 'menu.js', 'report.js', 'app.js'].map((name) => {
    const code = src(name)
        .replace(/^import .* from '\.\/[a-z]+\.js';\n/gm, '')
        .replace(/^export /gm, '');
    if (/^\s*(import|export)\b/m.test(code)) throw new Error(`${name}: an import or export left`);
    return `// ${name}\n${code}`;
});
writeFileSync(out('local-app.js'), `'use strict';\n(() => {\n${modules.join('\n')}})();\n`);
copyFileSync(join(args.sources, 'local.js'), out('local.js'));

// The service worker keeps every file of the site but the copies for
// file:// (where no worker runs); its cache is named after their contents,
// so a new build replaces the old copy.
const files = readdirSync(args.out).sort();
const hash = createHash('sha256');
for (const name of files) hash.update(name).update(readFileSync(out(name)));
const version = hash.digest('hex').slice(0, 16);
writeFileSync(
    out('sw.js'),
    src('sw.js')
        .replace('{{VERSION}}', version)
        .replace('{{FILES}}', JSON.stringify(['./', ...files.filter((f) => !f.startsWith('local-'))])),
);
console.log(`${basename(args.out)}: ${files.length + 1} files, version ${version}`);
