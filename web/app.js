// The main window: the questionnaire (written into the page when it was
// built) and the menu's commands.
import { core, dateNames, now, tables } from './core.js';
import { showMessage, wireMessageBox } from './dialogs.js';
import { wireMenu } from './menu.js';
import { watchReleases } from './release.js';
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

// A command that needs the core, chosen before it arrived, says at once that
// it is on its way and runs when it comes, unless another command was
// chosen meanwhile: only the last one chosen runs, so no two windows open
// together. Without WebAssembly it says what is missing.
let waiting = null;
function withCore(id, run) {
    return async () => {
        const { captions, title } = await tables;
        if (coreState === 'missing') return showMessage(title, [captions.NoCore]);
        if (coreState === 'loading') {
            const mine = (waiting = {});
            tell(captions.CoreLoading.replace('%1', captions[id]));
            await coreSettled;
            if (waiting !== mine) return;
            waiting = null;
            tell('');
            if (coreState === 'missing') return showMessage(title, [captions.NoCore]);
        }
        return run(await core);
    };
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
    N7: withCore('N7', async (c) => {
        const lines = c.composeReport(snapshot(await tables), now(), dateNames());
        await showReport(lines);
    }),
    N3: async () => showMessages([(await tables).messages.N3]),
    N4: async () => showMessages([(await tables).messages.N4]),
    N8: async () => showMessages([(await tables).messages.N8]),
    N5: async () => showMessages((await tables).messages.N5),
};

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
wireMessageBox();
wireReport();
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
