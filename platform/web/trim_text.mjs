// SPDX-License-Identifier: GPL-2.0-or-later
// Takes out of the site's own text files what only a reader of the source needs: the comments on
// lines of their own and the indentation (of a page, its comments and blank lines too). Every line
// of code stays a line, so nothing changes meaning; the sources keep their comments.
//   node trim_text.mjs FILE...   (.js or .html, rewritten in place)
import { readFileSync, writeFileSync } from 'node:fs';

for (const file of process.argv.slice(2)) {
  let text = readFileSync(file, 'utf8');
  if (file.endsWith('.html')) {
    text = text.replace(/<!--[\s\S]*?-->/g, '').replace(/\/\*[\s\S]*?\*\//g, '');
  }
  const lines = text.split('\n').map((line) => line.trim());
  const kept = lines.filter((line) => line !== '' && !line.startsWith('//'));
  writeFileSync(file, kept.join('\n') + '\n');
}
