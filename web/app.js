// The main window: the questionnaire (written into the page when it was
// built) and the menu's commands.
import { core, dateNames, now, tables } from './core.js';
import { showMessage } from './dialogs.js';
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

async function showMessages(boxes) {
    for (const box of boxes) await showMessage(box.caption, box.lines);
}

const commands = {
    // "Выход": a page cannot close the tab that holds it, so it ends the
    // session as the desktop's process ending would: every answer back to its
    // default, nothing kept, and the window closed where the browser allows
    // it (an installed app's window, a window the page opened itself).
    N6: () => {
        form.reset();
        document.getElementById('Memo1').value = '';
        window.close();
    },
    N2: () => form.reset(),
    N7: async () => {
        const c = await core;
        const lines = c.composeReport(snapshot(await tables), now(), dateNames());
        await showReport(lines);
    },
    N3: async () => showMessages([(await tables).messages.N3]),
    N4: async () => showMessages([(await tables).messages.N4]),
    N8: async () => showMessages([(await tables).messages.N8]),
    N5: async () => showMessages((await tables).messages.N5),
};

wireMenu(commands);
wireReport();
// Enter in the form would submit it: nothing here is sent anywhere.
form.addEventListener('submit', (event) => event.preventDefault());

core.then(() => {
    document.documentElement.dataset.ready = '1';
});

if ('serviceWorker' in navigator && location.protocol !== 'file:')
    navigator.serviceWorker.register('sw.js').catch(() => {});
