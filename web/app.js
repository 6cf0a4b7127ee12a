// The main window: the questionnaire (written into the page when it was
// built) and the menu's commands.
import { core, dateNames, now, tables } from './core.js';
import { showMessage, wireMessageBox } from './dialogs.js';
import { wireMenu } from './menu.js';
import { showReport, wireReport } from './report.js';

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

// The menu's commands, each the core's, run against the page.
async function runMenuCommand(name) {
    const [c, t] = await Promise.all([core, tables]);
    const page = pageHost(t);
    c.runCommand(name, page);
    await page.done();
}
const commands = Object.fromEntries(
    [...document.querySelectorAll('#MainMenu1 [role=menuitem]:not([aria-haspopup])')].map((item) => [
        item.id,
        () => runMenuCommand(item.id),
    ]),
);

wireMenu(commands);
wireMessageBox();
wireReport();
// Enter in the form would submit it: nothing here is sent anywhere.
form.addEventListener('submit', (event) => event.preventDefault());

core.then(() => {
    document.documentElement.dataset.ready = '1';
});

if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
