// The report window: the report in a read-only text area, saved as the
// desktop program saves it (Windows-1251, CR LF), printed through the
// browser with every line whole, and copied as plain text.
import { core, tables } from './core.js';
import { run, showMessage } from './dialogs.js';

const $ = (id) => document.getElementById(id);
let shownLines = [];
let lastFile = null; // the file last chosen, where the next choice starts
let lastDownload = null;
let lastFocus = null; // the control that had the focus when the window closed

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

export function wireReport() {
    const form2 = $('Form2');
    $('Button1').addEventListener('click', () => form2.close());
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
    memo.value = lines.join('\n');
    // What the browser prints, whichever way printing is asked for: a block
    // per line, so that a long line wraps under its own indent.
    $('PrintCopy').replaceChildren(
        ...lines.map((line) => {
            const block = document.createElement('div');
            block.textContent = line;
            return block;
        }),
    );
    memo.setSelectionRange(0, 0);
    memo.scrollTop = 0;
    memo.scrollLeft = 0;
    return run($('Form2'), lastFocus ?? memo);
}
