// The core, compiled to WebAssembly: the report and the report file's
// bytes. Its tables (every text the page shows) were written into the page
// when it was built, so the menu and the information boxes work before the
// module has arrived, and where the browser runs no WebAssembly at all.
export const tables = Promise.resolve(JSON.parse(document.getElementById('Tables').textContent));

// Loaded apart from the page's own modules: a browser without WebAssembly
// fails here alone.
export const core =
    typeof WebAssembly === 'object'
        ? import('./pocherkon.js').then((module) => module.default())
        : Promise.reject(new Error('no WebAssembly'));

// The date names as the date line wants them, in the languages the user
// asked the browser for (an engine's own default may be another): full
// weekday names (Sunday first), stand-alone full month names and the
// separator between hours and minutes.
export function dateNames() {
    const locales = navigator.languages?.length ? [...navigator.languages] : undefined;
    // A tag the engine does not take leaves its default.
    const format = (options) => {
        try {
            return new Intl.DateTimeFormat(locales, options);
        } catch {
            return new Intl.DateTimeFormat(undefined, options);
        }
    };
    const day = 24 * 60 * 60 * 1000;
    const sunday = Date.UTC(2023, 0, 1);
    const weekday = format({ weekday: 'long', timeZone: 'UTC' });
    // A month alone is named in its stand-alone form.
    const month = format({ month: 'long', timeZone: 'UTC' });
    const time = format({
        hour: '2-digit',
        minute: '2-digit',
        hourCycle: 'h23',
        timeZone: 'UTC',
    });
    const parts = time.formatToParts(sunday + 14 * 60 * 60 * 1000 + 7 * 60 * 1000);
    const hour = parts.findIndex((p) => p.type === 'hour');
    let timeSeparator = null;
    if (hour >= 0 && parts[hour + 1]?.type === 'minute') timeSeparator = '';
    else if (hour >= 0 && parts[hour + 1]?.type === 'literal' && parts[hour + 2]?.type === 'minute')
        timeSeparator = parts[hour + 1].value.slice(0, 1);
    return {
        weekdays: Array.from({ length: 7 }, (_, i) => weekday.format(sunday + i * day)),
        months: Array.from({ length: 12 }, (_, i) => month.format(Date.UTC(2023, i, 15))),
        timeSeparator,
    };
}

// One reading of the local clock.
export function now() {
    const d = new Date();
    return {
        year: d.getFullYear(),
        month: d.getMonth() + 1,
        day: d.getDate(),
        dayOfWeek: d.getDay(),
        hour: d.getHours(),
        minute: d.getMinutes(),
    };
}
