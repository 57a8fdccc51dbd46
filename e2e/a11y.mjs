// Checks the browser tests run on a page as a reader sees it: nothing wider than the screen, and
// no accessibility fault that axe-core rates serious or critical.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

// Evaluated by the browser's tools rather than added as a script element, which the page's
// content security policy rightly refuses.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

/**
 * Elements that reach past the viewport's sides, and the page's own width when it scrolls
 * sideways. What a block that scrolls by itself (a code block, a table) holds is clipped to it,
 * so only that block counts.
 */
export function overflowingElements(page) {
  return page.evaluate(() => {
    const width = document.documentElement.clientWidth;
    const clipped = (element) => {
      for (let up = element.parentElement; up && up !== document.body; up = up.parentElement) {
        if (getComputedStyle(up).overflowX !== 'visible') return true;
      }
      return false;
    };
    const found = [];
    if (document.documentElement.scrollWidth > width) found.push(`page is ${document.documentElement.scrollWidth}px wide`);
    for (const element of document.querySelectorAll('body *')) {
      const box = element.getBoundingClientRect();
      if (box.width === 0 || box.height === 0 || clipped(element)) continue;
      if (box.right > width + 0.5 || box.left < -0.5) {
        const name = element.tagName.toLowerCase() + (element.className ? `.${String(element.className).split(' ').join('.')}` : '');
        found.push(`${name} spans ${Math.round(box.left)}..${Math.round(box.right)} of ${width}`);
      }
    }
    return found.slice(0, 10);
  });
}

/** axe-core's serious and critical violations, one line each. */
export async function seriousViolations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations
    .filter((violation) => violation.impact === 'serious' || violation.impact === 'critical')
    .flatMap((violation) => violation.nodes.map((node) =>
      `${violation.id}: ${node.target.join(' ')}: ${node.failureSummary?.split('\n').slice(1, 2).join('').trim()}`));
}
