// The date line takes the languages the user asked the browser for
// (navigator.languages), whatever the engine's default locale (Intl's):
// full weekday names, stand-alone month names (not the form used inside a
// date) and the separator between hours and minutes.
import assert from 'node:assert/strict';
import { launch, newPage, openSite, prepare, serve, until } from './harness.mjs';

const server = await serve();
const { browser, close } = await launch();
const clock = { year: 2008, month: 3, day: 5, hour: 14, minute: 7 };
const cases = [
    { languages: 'en-US,en', locale: 'ru-RU', line: 'Wednesday, March 5, 2008,  в  02:07 PM' },
    // Ukrainian writes "5 березня" in a date but names the month
    // "березень"; its weekday names (пʼятниця, with a modifier apostrophe)
    // do not fit the report file's code page, so they give way to English.
    { languages: 'uk-UA,uk', locale: 'en-US', line: 'Wednesday, березень 5, 2008,  в  02:07 PM' },
    // Finnish puts a full stop between hours and minutes; its month names
    // (kesäkuu) do not fit either.
    { languages: 'fi-FI', locale: 'en-US', line: 'keskiviikko, March 5, 2008,  в  02.07 PM' },
    // Headless Chromium started with --lang=ru-RU: Russian asked for, an
    // English default.
    { languages: 'ru-RU,ru', locale: 'en-US', line: 'среда, март 5, 2008,  в  02:07 PM' },
    // The first language the engine has names for.
    { languages: 'xx-XX,ru', locale: 'en-US', line: 'среда, март 5, 2008,  в  02:07 PM' },
];

try {
    for (const { languages, locale, line } of cases) {
        const page = await newPage(browser, { locale, languages });
        await prepare(page, { clock });
        await openSite(page, server.origin);
        await page.click('#N7');
        await until(() => page.$eval('#Form2', (d) => d.open), 'the report window');
        assert.equal(await page.$eval('#Memo1', (m) => m.value.split('\n')[1]), line, `${languages} asked for, ${locale} the default`);
        await page.close();
        console.log(`ok ${languages}`);
    }
} finally {
    await close();
    await server.close();
}
