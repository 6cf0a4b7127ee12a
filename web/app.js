// The main window: the questionnaire (written into the page when it was
// built) and the menu's commands.
import { core, dateNames, now, tables } from './core.js';
import { showMessage } from './dialogs.js';
import { wireMenu } from './menu.js';
import { watchReleases } from './release.js';
import { showReport, wireReport } from './report.js';
import { startSample } from './samplestart.js';

document.documentElement.dataset.started = '1';
const form = document.getElementById('questionnaire');

// The questionnaire's state as the report wants it: each group's chosen
// option (-1 for none) and each mark's state, named after the controls.
function snapshot({ groups, marks }) {
    const answers = {};
    for (const group of groups) {
        const chosen = form.querySelector(`input[name="${group.name}"]:checked`);
        answers[group.name] = chosen ? Number(chosen.value) : -1;
    }
    for (const mark of marks) answers[mark.name] = document.getElementById(mark.name).checked;
    return answers;
}

// Every answer as the record says, as the desktop's controls take one.
function applyAnswers({ groups, marks }, answers) {
    for (const group of groups)
        for (const option of form.querySelectorAll(`input[name="${group.name}"]`))
            option.checked = Number(option.value) === answers[group.name];
    for (const mark of marks) document.getElementById(mark.name).checked = answers[mark.name];
}

// The page's word on what is missing or on its way (see the notices in
// the page); each shows the latest text.
function tell(text) {
    const notice = document.getElementById('Notice');
    notice.textContent = text;
    notice.hidden = !text;
}

// The core is on its way until it arrives or fails (no WebAssembly).
let coreState = 'loading';
const coreSettled = core.then(
    () => {
        coreState = 'ready';
        document.documentElement.dataset.ready = '1';
    },
    () => {
        coreState = 'missing';
        document.documentElement.dataset.core = 'missing';
        document.getElementById('NoCore').hidden = false;
    },
);

// The page as the core's commands see it. Its boxes and the report are
// shown one after another, each once the one before is closed.
function pageHost(t) {
    let shown = Promise.resolve();
    const later = (show) => (shown = shown.then(show));
    return {
        answers: () => snapshot(t),
        setAnswers: (answers) => applyAnswers(t, answers),
        showReport: (lines) => later(() => showReport(lines)),
        showMessage: (box) => later(() => showMessage(box.caption, box.lines)),
        showError: (message) => later(() => showMessage(t.title, [message])),
        now,
        dateNames,
        // "Выход": a page cannot close the tab that holds it, so it ends the
        // session as the desktop's process ending would: every answer back to
        // its default, nothing kept, and the window closed where the browser
        // allows it (an installed app's window, a window the page opened
        // itself).
        quit: () => {
            form.reset();
            document.getElementById('Memo1').value = '';
            window.close();
        },
        done: () => shown,
    };
}

// The menu's commands are the core's, run against the page. Until the core
// has arrived, or without WebAssembly, the information boxes, "Очистить" and
// "Выход" run on the tables written into the page, which is all they need;
// "Диагноз" chosen then says at once that it is on its way and runs when the
// core comes, unless another command was chosen meanwhile: only the last one
// chosen runs, so no two windows open together. Without WebAssembly it says
// what is missing.
let waiting = null;
function runOnTables(name, page, t) {
    const boxes = t.messages[name];
    if (boxes) for (const box of [].concat(boxes)) page.showMessage(box);
    else if (name === 'N2') form.reset();
    else if (name === 'N6') page.quit();
    else return false;
    return true;
}
async function runMenuCommand(name) {
    const t = await tables;
    const page = pageHost(t);
    if (coreState !== 'ready' && runOnTables(name, page, t)) return page.done();
    if (coreState === 'loading') {
        const mine = (waiting = {});
        tell(t.captions.CoreLoading.replace('%1', t.captions[name]));
        await coreSettled;
        if (waiting !== mine) return;
        waiting = null;
        tell('');
    }
    if (coreState === 'missing') return showMessage(t.title, [t.captions.NoCore]);
    (await core).runCommand(name, page);
    return page.done();
}
const commands = Object.fromEntries(
    [...document.querySelectorAll('#MainMenu1 [role=menuitem]:not([aria-haspopup])')].map((item) => [
        item.id,
        () => runMenuCommand(item.id),
    ]),
);

// Choosing any command forgets the one still waiting for the core.
wireMenu(
    Object.fromEntries(
        Object.entries(commands).map(([id, run]) => [
            id,
            () => {
                if (waiting) {
                    waiting = null;
                    tell('');
                }
                return run();
            },
        ]),
    ),
);
wireReport();
startSample();
// Enter in the form would submit it: nothing here is sent anywhere.
form.addEventListener('submit', (event) => event.preventDefault());

if ('serviceWorker' in navigator && location.protocol !== 'file:') {
    watchReleases({
        loaded: coreSettled,
        // A reload would lose nothing: every answer at its default, no
        // window open, no command waiting.
        idle: () =>
            [...form.elements].every((e) => e.checked === e.defaultChecked) &&
            !document.querySelector('dialog[open]') &&
            !waiting,
        tell,
        tables,
    }).catch(() => {});
}
