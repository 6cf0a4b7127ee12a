// The report window: the report in a read-only text area, saved as the
// desktop program saves it (Windows-1251, CR LF), printed through the
// browser with every line whole, and copied as plain text.
import { core, tables } from './core.js';
import { close, run, showMessage } from './dialogs.js';

const $ = (id) => document.getElementById(id);
let shownLines = [];
let lastFile = null; // the file last chosen, where the next choice starts
let lastDownload = null;
let lastFocus = null; // the control that had the focus when the window closed
const narrow = matchMedia(getComputedStyle(document.documentElement).getPropertyValue('--narrow'));

// The bytes go to the file the user picks in the browser's save dialog where
// there is one, else to a download.
async function save() {
    const { captions } = await tables;
    const bytes = (await core).encodeReport(shownLines);
    if (!bytes) throw new Error(captions.NotEncodable);
    if (window.showSaveFilePicker) {
        let file;
        try {
            file = await window.showSaveFilePicker({
                suggestedName: captions.FileName,
                startIn: lastFile ?? undefined,
                types: [{ description: captions.FilterName, accept: { 'text/plain': ['.' + captions.Extension] } }],
            });
        } catch (error) {
            if (error.name === 'AbortError') return; // cancelled: nothing happens
            throw error;
        }
        lastFile = file;
        const writable = await file.createWritable();
        await writable.write(bytes);
        await writable.close();
        return;
    }
    if (lastDownload) URL.revokeObjectURL(lastDownload);
    lastDownload = URL.createObjectURL(new Blob([bytes], { type: 'text/plain;charset=windows-1251' }));
    const link = document.createElement('a');
    link.href = lastDownload;
    link.download = captions.FileName;
    link.click();
}

// The desktop's default error report: the program's name as caption, the
// browser's message with a full stop where the desktop's would get one.
async function failed(error) {
    const c = await core;
    await showMessage((await tables).title, [c.errorText(String(error?.message ?? error))]);
}

function print() {
    window.print();
}

async function copy() {
    await navigator.clipboard.writeText(shownLines.join('\n'));
}

// The text area is read-only to its users but not to the browser, which
// moves no caret in a read-only one: the arrow keys move a caret line by
// line, which a screen reader follows and reads. Nothing typed, pasted, cut
// or dropped changes it.
function guard(memo) {
    for (const type of ['beforeinput', 'paste', 'cut', 'drop']) memo.addEventListener(type, (event) => event.preventDefault());
    // What cannot be refused beforehand (text being composed) is undone.
    memo.addEventListener('input', () => show(memo));
}

const rule = /^(.)\1{9,}$/; // a line of one character repeated, such as the underscores

// On a narrow screen the lines are wrapped here, at spaces where there are
// any, each continuation two spaces further in than its line, so that it
// does not look like a line of its own; a rule is cut to the width.
function wrap(lines, fits) {
    const out = [];
    for (const line of lines) {
        if (fits(line)) {
            out.push(line);
            continue;
        }
        const lead = line.length - line.trimStart().length;
        const fill = (prefix, text) => {
            let lo = 1;
            let hi = text.length;
            while (lo < hi) {
                const mid = Math.ceil((lo + hi) / 2);
                if (fits(prefix + text.slice(0, mid))) lo = mid;
                else hi = mid - 1;
            }
            return lo;
        };
        if (rule.test(line)) {
            out.push(line.slice(0, fill('', line)));
            continue;
        }
        const indent = ' '.repeat(lead + 2);
        let rest = line;
        for (let prefix = ''; rest; prefix = indent) {
            let end = rest.length;
            if (!fits(prefix + rest)) {
                end = fill(prefix, rest);
                const space = rest.lastIndexOf(' ', end);
                if (space >= (prefix ? 1 : lead + 1)) end = space + 1;
            }
            out.push(prefix + rest.slice(0, end).trimEnd());
            rest = rest.slice(end).trimStart();
        }
    }
    return out;
}

// The lines into the text area, and the window as wide as the longest.
function show(memo) {
    const style = getComputedStyle(memo);
    const context = document.createElement('canvas').getContext('2d');
    context.font = style.font;
    const measure = (text) => context.measureText(text).width;
    const inside = memo.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    // A pixel to spare for the text area's own rounding.
    const fits = (text) => measure(text) <= inside - 2;
    memo.value = (narrow.matches && inside > 0 ? wrap(shownLines, fits) : shownLines).join('\n');
    const form2 = $('Form2');
    const longest = Math.max(0, ...shownLines.map(measure));
    const around = form2.offsetWidth - inside;
    form2.style.setProperty('--report-width', `${Math.ceil(longest + around + 2)}px`);
}

export function wireReport() {
    const form2 = $('Form2');
    const memo = $('Memo1');
    guard(memo);
    // Wrapped again when the width changes.
    let width = 0;
    addEventListener('resize', () => {
        if (!form2.open || memo.clientWidth === width) return;
        width = memo.clientWidth;
        const at = memo.selectionStart;
        show(memo);
        memo.setSelectionRange(at, at);
    });
    $('Button1').addEventListener('click', () => close(form2));
    $('Button2').addEventListener('click', () => save().catch(failed));
    $('Print').addEventListener('click', print);
    $('Copy').addEventListener('click', () => copy().catch(failed));
    form2.addEventListener('keydown', (event) => {
        if (!(event.ctrlKey || event.metaKey) || event.altKey || event.shiftKey) return;
        const command = { s: () => save().catch(failed), p: print }[event.key.toLowerCase()];
        if (!command) return;
        event.preventDefault();
        command();
    });
    form2.addEventListener('focusin', (event) => {
        lastFocus = event.target;
    });
}

// Shows the report modally; resolves once the window is closed.
export function showReport(lines) {
    shownLines = lines;
    const memo = $('Memo1');
    // What the browser prints, whichever way printing is asked for: a block
    // per line, so that a long line wraps under its own indent.
    $('PrintCopy').replaceChildren(
        ...lines.map((line) => {
            const block = document.createElement('div');
            block.textContent = line;
            return block;
        }),
    );
    const shown = run($('Form2'), lastFocus ?? memo);
    // Open, so that the width to fill is known.
    show(memo);
    memo.setSelectionRange(0, 0);
    memo.scrollTop = 0;
    memo.scrollLeft = 0;
    return shown;
}
