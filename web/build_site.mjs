// Writes the static site: the page's form, menu and dialogs from the core's
// tables (through the same binding the page runs), the layout stylesheet
// from the core's layout table, the app icons drawn from the one SVG, the
// manifest, and the service worker's list of what to keep offline. Run by
// the build under Node:
//   node build_site.mjs --tables tables.js --module DIR --single FILE
//                       --rsvg rsvg-convert --sources web/ --out site/
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { copyFileSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { basename, join } from 'node:path';
import { buildSample } from './build_sample.mjs';

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].slice(2)] = process.argv[i + 1];

const createCore = createRequire(import.meta.url)(args.tables);
// Handed the .wasm's bytes: this emscripten would fetch() it, which Node
// cannot do for a file.
const core = await createCore({ wasmBinary: readFileSync(args.tables.replace(/\.js$/, '.wasm')) });
const t = core.tables();

// What the site is made of, named here alone (the build depends on every
// such file of web/): the page, its style sheet, the module it starts from
// (the others are what that one imports, in their order of use), the icon,
// the loader for pages opened from a folder and the service worker.
const sources = {
    page: 'page.html',
    style: 'style.css',
    entry: 'app.js',
    icon: 'icon.svg',
    local: 'local.js',
    worker: 'sw.js',
};

const escape = (text) =>
    text.replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
const cssString = (text) => `"${text.replace(/["\\]/g, '\\$&')}"`;
const c = t.captions;

// The menu bar from the core's table: the bar's entries left to right, the
// first one the bar's Tab stop, a drop-down's entries in its own list.
const item = (entry, tabindex, extra = '') =>
    `<li role="none"><button type="button" role="menuitem" id="${entry.name}" tabindex="${tabindex}"${extra}>` +
    `${escape(entry.caption)}</button>`;
const entriesOf = (parent) => t.menu.filter((entry) => entry.parent === parent);
const menu = [
    '<ul role="menubar" id="MainMenu1" aria-orientation="horizontal">',
    ...entriesOf('').flatMap((entry, index) => {
        const tabindex = index === 0 ? 0 : -1;
        if (entry.command) return [item(entry, tabindex) + '</li>'];
        const list = `${entry.name}Menu`;
        return [
            item(entry, tabindex, ` aria-haspopup="menu" aria-expanded="false" aria-controls="${list}"`),
            `<ul role="menu" id="${list}" aria-labelledby="${entry.name}" hidden>`,
            ...entriesOf(entry.name).map((inner) => item(inner, -1) + '</li>'),
            '</ul></li>',
        ];
    }),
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

// The sample pane: its markup, texts and measuring module (build_sample.mjs).
const sample = await buildSample({ args, escape, wide: em(wideWidth), formEms: parseFloat(em(t.client.width)) });

const src = (name) => readFileSync(join(args.sources, name), 'utf8');

// The page's modules in their order of use: each after those it imports.
const modules = [];
const follow = (name) => {
    if (modules.includes(name)) return;
    for (const [, used] of src(name).matchAll(/^import .* from '\.\/([a-z]+\.js)';$/gm)) follow(used);
    modules.push(name);
};
follow(sources.entry);

// The core's tables as the page's scripts read them, so that what needs no
// WebAssembly works before the module arrives, or without it; in a data
// block, which the page's policy lets through as it runs nothing.
const tablesBlock = JSON.stringify(t).replace(/</g, '\\u003c');
// The style sheets and the icon are named with their contents' digest:
// Firefox may reuse a style sheet or picture it holds in memory for the same
// address in a new page without asking the service worker, which would show
// one release's page in the last one's style. The worker and servers ignore
// the query.
const stamped = {
    [sources.style]: src(sources.style),
    'layout.css': layoutCss,
    [sources.icon]: src(sources.icon),
    ...sample.styles,
};
const stamp = (name) => `${name}?${createHash('sha256').update(stamped[name]).digest('hex').slice(0, 12)}`;
const page = src(sources.page)
    .replace(/(href|src)="([^"?]+)"/g, (whole, attribute, name) => (name in stamped ? `${attribute}="${stamp(name)}"` : whole))
    .replaceAll('{{TITLE}}', escape(t.title))
    .replaceAll('{{DESCRIPTION}}', escape(t.description))
    .replace('{{NOSCRIPT}}', escape(c.NoScript))
    .replace('{{NOCORE}}', escape(c.NoCore))
    .replace('{{MENU}}', menu)
    .replace('{{FORM}}', fieldsets.join('\n'))
    .replace('{{AGAIN}}', `<button type="button" id="N7Again" data-command="N7">${escape(c.N7)}</button>`)
    .replace('{{DIALOGS}}', dialogs)
    .replace('{{TABLES}}', tablesBlock)
    .replace('{{SAMPLE}}', sample.html);

// The app icons, drawn from the one SVG by rsvg-convert. Those that fill
// their square ("full") put the drawing on its own background colour: a
// maskable icon keeps what matters within the middle 80 % that every mask
// leaves, and iOS shows transparency black and rounds the corners itself.
// Only the chunks that make the picture are kept, so that no time or
// tool's note can make two builds differ.
const drawing = src(sources.icon);
const [, , boxWidth, boxHeight] = drawing.match(/viewBox="([^"]+)"/)[1].split(/\s+/).map(Number);
const backdrop = drawing.match(/<rect [^>]*fill="([^"]+)"/)[1];
const full = (share) =>
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${boxWidth} ${boxHeight}">` +
    `<rect width="${boxWidth}" height="${boxHeight}" fill="${backdrop}"/>` +
    drawing.replace(
        '<svg ',
        `<svg x="${(boxWidth * (1 - share)) / 2}" y="${(boxHeight * (1 - share)) / 2}" ` +
            `width="${boxWidth * share}" height="${boxHeight * share}" `,
    ) +
    '</svg>';
const pictureChunks = new Set(['IHDR', 'PLTE', 'tRNS', 'IDAT', 'IEND']);
function png(svg, size) {
    const bytes = execFileSync(args.rsvg, ['--width', String(size), '--height', String(size), '--format', 'png'], {
        input: svg,
        maxBuffer: 64 << 20,
    });
    const kept = [bytes.subarray(0, 8)];
    for (let at = 8; at < bytes.length; ) {
        const end = at + 12 + bytes.readUInt32BE(at);
        if (pictureChunks.has(bytes.toString('latin1', at + 4, at + 8))) kept.push(bytes.subarray(at, end));
        at = end;
    }
    return Buffer.concat(kept);
}
const icons = [
    { src: 'icon-192.png', size: 192, svg: drawing, purpose: 'any' },
    { src: 'icon-512.png', size: 512, svg: drawing, purpose: 'any' },
    { src: 'icon-maskable-512.png', size: 512, svg: full(0.8), purpose: 'maskable' },
    { src: 'apple-touch-icon.png', size: 180, svg: full(0.9), purpose: null },
];

mkdirSync(args.out, { recursive: true });
const out = (name) => join(args.out, name);
writeFileSync(out('index.html'), page);
sample.write(args.out);
writeFileSync(out('layout.css'), layoutCss);
for (const icon of icons) writeFileSync(out(icon.src), png(icon.svg, icon.size));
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
            icons: [
                { src: sources.icon, sizes: 'any', type: 'image/svg+xml', purpose: 'any' },
                ...icons
                    .filter((icon) => icon.purpose)
                    .map(({ src, size, purpose }) => ({ src, sizes: `${size}x${size}`, type: 'image/png', purpose })),
            ],
        },
        null,
        2,
    ) + '\n',
);
for (const name of [sources.style, sources.icon, sources.local, ...modules]) copyFileSync(join(args.sources, name), out(name));
for (const name of readdirSync(args.module)) copyFileSync(join(args.module, name), out(name));

// For pages opened from a folder: the core with its WebAssembly inside, and
// the modules joined in their order of use into one classic script (their
// imports are each other, their exports names in the one scope, and the
// core is the one the script before defined).
copyFileSync(args.single, out('local-core.js'));
// The pane's code comes in by a dynamic import on the server; here it is
// joined ahead of the script that would import it.
modules.splice(modules.indexOf('samplestart.js'), 0, 'sample.js');
const joined = modules.map((name) => {
    const code = (sample.local[name] ?? src(name))
        .replace(/^import .* from '\.\/[a-z]+\.js';\n/gm, '')
        .replace(/^export /gm, '')
        .replace("import('./pocherkon.js')", 'Promise.resolve().then(() => ({ default: createCore }))')
        .replace("import('./sample.js')", 'Promise.resolve({ wireSample })');
    if (/^\s*(import|export)\b|\bimport\(/m.test(code)) throw new Error(`${name}: an import or export left`);
    return `// ${name}\n${code}`;
});
writeFileSync(out('local-app.js'), `'use strict';\n(() => {\n${joined.join('\n')}})();\n`);

// The service worker keeps every file of the site but the copies for
// file:// (where no worker runs) and the icons that only installing the app
// wants (the browser fetches those itself then), each with its digest and
// under the address the page asks for it by (the style sheets with their
// stamp), so that it finds the page's own copy in the HTTP cache; its
// cache is named after all their contents, so a new build replaces the old
// copy.
const files = readdirSync(args.out).sort();
const hash = createHash('sha256');
for (const name of files) hash.update(name).update(readFileSync(out(name)));
const version = hash.digest('hex').slice(0, 16);
const digest = (name) => createHash('sha256').update(readFileSync(out(name))).digest('hex');
const kept = files.filter((f) => !f.startsWith('local-') && !f.endsWith('.png'));
writeFileSync(
    out('sw.js'),
    src(sources.worker)
        .replace('{{VERSION}}', version)
        .replace(
            '{{FILES}}',
            JSON.stringify(
                Object.fromEntries([['./', digest('index.html')], ...kept.map((f) => [f in stamped ? stamp(f) : f, digest(f)])]),
                null,
                1,
            ),
        ),
);
console.log(`${basename(args.out)}: ${files.length + 1} files, version ${version}`);
