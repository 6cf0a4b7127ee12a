// The menu bar as a keyboard user expects one (the WAI-ARIA menubar
// pattern): one Tab stop, arrow keys between the items, Down, Enter or Space
// to open the drop-down menu, Escape to close it, Enter or Space to run a
// command. On narrow screens the bar stands in a column behind a menu
// button.
import { later, returnTo } from './dialogs.js';

const key = {
    next: { horizontal: 'ArrowRight', vertical: 'ArrowDown' },
    previous: { horizontal: 'ArrowLeft', vertical: 'ArrowUp' },
    open: { horizontal: 'ArrowDown', vertical: 'ArrowRight' },
};

export function wireMenu(commands) {
    const bar = document.getElementById('MainMenu1');
    const button = document.getElementById('MenuButton');
    const items = [...bar.querySelectorAll(':scope > li > [role=menuitem]')];
    const narrow = matchMedia(getComputedStyle(document.documentElement).getPropertyValue('--narrow'));
    const orientation = () => bar.getAttribute('aria-orientation');

    const submenuOf = (item) => document.getElementById(item.getAttribute('aria-controls') ?? '');
    const entries = (menu) => [...menu.querySelectorAll('[role=menuitem]')];

    const rove = (item) => {
        for (const other of items) other.tabIndex = other === item ? 0 : -1;
        item.focus();
    };
    const closeSubmenus = () => {
        for (const item of items) {
            const menu = submenuOf(item);
            if (!menu) continue;
            menu.hidden = true;
            item.setAttribute('aria-expanded', 'false');
        }
    };
    const open = (item, last = false) => {
        const menu = submenuOf(item);
        closeSubmenus();
        menu.hidden = false;
        item.setAttribute('aria-expanded', 'true');
        const list = entries(menu);
        list[last ? list.length - 1 : 0].focus();
    };
    const showBar = (show) => {
        bar.parentElement.classList.toggle('open', show);
        button.setAttribute('aria-expanded', String(show));
    };
    // Closes what is open, leaving the focus where the user was before the
    // command ran (on the bar's item, or on the menu button when narrow).
    const finish = (item) => {
        closeSubmenus();
        if (narrow.matches) {
            showBar(false);
            button.focus();
        } else {
            rove(item);
        }
    };
    // In a column, a dialog that the command opens takes the focus straight
    // from the item and the bar folds away behind it (the focus has left
    // it), the dialog leading back to the menu button: moved to the button
    // first, a screen reader would be told of the dialog's button without
    // the dialog. A command that opens none folds the bar a frame later.
    const activate = (item, top) => {
        const command = commands[item.id];
        if (!narrow.matches) {
            finish(top);
            command?.();
            return;
        }
        returnTo(button);
        command?.();
        later(() => {
            returnTo(null);
            if (bar.contains(document.activeElement)) finish(top);
        });
    };

    const arrange = () => {
        bar.setAttribute('aria-orientation', narrow.matches ? 'vertical' : 'horizontal');
        if (!narrow.matches) showBar(false);
    };
    narrow.addEventListener('change', arrange);
    arrange();

    // On a narrow screen the bar closes once the focus or a tap has left it
    // and the menu button.
    const header = button.parentElement;
    const leave = () => {
        if (narrow.matches && button.getAttribute('aria-expanded') === 'true') {
            closeSubmenus();
            showBar(false);
        }
    };
    // The focus going nowhere (the window left, or a tap on a button that
    // an engine does not focus) is no leaving; a tap elsewhere is.
    header.addEventListener('focusout', (event) => {
        if (event.relatedTarget && !header.contains(event.relatedTarget)) leave();
    });
    document.addEventListener('pointerdown', (event) => {
        if (!header.contains(event.target)) leave();
    });

    // Commands offered again outside the bar.
    for (const other of document.querySelectorAll('[data-command]'))
        other.addEventListener('click', () => commands[other.dataset.command]?.());

    button.addEventListener('click', () => {
        const show = button.getAttribute('aria-expanded') !== 'true';
        showBar(show);
        if (show) rove(items.find((i) => i.tabIndex === 0) ?? items[0]);
    });

    for (const [index, item] of items.entries()) {
        const menu = submenuOf(item);
        const step = (by) => {
            const next = items[(index + by + items.length) % items.length];
            const wasOpen = menu && !menu.hidden;
            closeSubmenus();
            rove(next);
            if (wasOpen && submenuOf(next)) open(next);
        };
        item.addEventListener('click', () => (menu ? (menu.hidden ? open(item) : finish(item)) : activate(item, item)));
        item.addEventListener('keydown', (event) => {
            const o = orientation();
            let handled = true;
            if (event.key === key.next[o]) step(1);
            else if (event.key === key.previous[o]) step(-1);
            else if (event.key === 'Home') rove(items[0]);
            else if (event.key === 'End') rove(items[items.length - 1]);
            else if (menu && (event.key === key.open[o] || event.key === 'Enter' || event.key === ' ')) open(item);
            else if (menu && o === 'horizontal' && event.key === 'ArrowUp') open(item, true);
            else if (menu && event.key === 'Escape' && !menu.hidden) closeSubmenus();
            else if (event.key === 'Escape' && narrow.matches) finish(item);
            else handled = false;
            // Enter and Space on a command item click it, as buttons do.
            if (handled) event.preventDefault();
        });

        if (!menu) continue;
        const list = entries(menu);
        for (const [position, entry] of list.entries()) {
            entry.addEventListener('click', () => activate(entry, item));
            entry.addEventListener('keydown', (event) => {
                const o = orientation();
                let handled = true;
                if (event.key === 'ArrowDown') list[(position + 1) % list.length].focus();
                else if (event.key === 'ArrowUp') list[(position - 1 + list.length) % list.length].focus();
                else if (event.key === 'Home') list[0].focus();
                else if (event.key === 'End') list[list.length - 1].focus();
                else if (event.key === 'Escape' || (o === 'vertical' && event.key === 'ArrowLeft')) {
                    closeSubmenus();
                    rove(item);
                } else if (o === 'horizontal' && event.key === 'ArrowRight') step(1);
                else if (o === 'horizontal' && event.key === 'ArrowLeft') step(-1);
                else if (event.key === 'Tab') {
                    closeSubmenus();
                    handled = false;
                } else handled = false;
                if (handled) event.preventDefault();
            });
        }
        // Closed when the focus goes anywhere else, a click outside included.
        // In a column the items below it would move up as it closes, under
        // the finger or pointer about to tap one: there it stays open while
        // the focus is on the bar, until a command runs or the bar closes.
        item.parentElement.addEventListener('focusout', (event) => {
            if (narrow.matches && (!event.relatedTarget || bar.contains(event.relatedTarget))) return;
            if (!item.parentElement.contains(event.relatedTarget)) {
                menu.hidden = true;
                item.setAttribute('aria-expanded', 'false');
            }
        });
    }
}
