// SPDX-License-Identifier: GPL-2.0-or-later
// Gives the functions' own names (parameters and local variables) in the site's scripts one or two
// letters, with the scope analysis and printer that emscripten itself uses for its glue (the terser
// it carries): some 2,500 gzipped bytes of the page. Names at the top of a script, which the page's
// other scripts share, and property names stay as they are, and a scope that calls eval is left
// alone. The result is read back and must be the same program, names of locals apart, or the
// build fails.
//   node mangle_locals.mjs TERSER FILE...   (.js, rewritten in place; needs acorn on NODE_PATH)
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const acorn = require('acorn');
const [terserPath, ...files] = process.argv.slice(2);
const terser = require(terserPath);

const parse = (text) => acorn.parse(text, { ecmaVersion: 2020 });

// The tree without positions and spellings, and the names of its variables in order apart: two
// scripts with the same shape differ in those names alone.
function shape(ast, names) {
  const walk = (node, keepName) => {
    if (Array.isArray(node)) return node.map((item) => walk(item, false));
    if (node === null || typeof node !== 'object') return node;
    if (node.type === 'Identifier') {
      if (keepName) return { name: node.name };
      names.push(node.name);
      return { variable: true };
    }
    const out = {};
    for (const [key, value] of Object.entries(node)) {
      if (['start', 'end', 'loc', 'range', 'raw', 'shorthand'].includes(key)) continue;
      const property =
        (key === 'property' && node.type === 'MemberExpression' && !node.computed) ||
        (key === 'key' && (node.type === 'Property' || node.type === 'MethodDefinition') &&
         !node.computed);
      out[key] = walk(value, property);
    }
    return out;
  };
  return JSON.stringify(walk(ast, false));
}

// The names declared at the top of a script: they must come out unchanged.
function topNames(ast) {
  const names = [];
  for (const node of ast.body) {
    if (node.type === 'FunctionDeclaration') names.push(node.id.name);
    if (node.type === 'VariableDeclaration') {
      for (const declaration of node.declarations) {
        if (declaration.id.type === 'Identifier') names.push(declaration.id.name);
      }
    }
  }
  return names.join(' ');
}

for (const file of files) {
  const text = readFileSync(file, 'utf8');
  const before = parse(text);
  const top = terser.AST_Node.from_mozilla_ast(before);
  top.figure_out_scope({});
  top.compute_char_frequency({});
  top.mangle_names({});
  const mangled = top.print_to_string({ beautify: false, keep_quoted_props: true }) + '\n';
  // Every name the printer changed must be one the mangler gave a declared local.
  const renamed = new Set();
  top.walk(new terser.TreeWalker((node) => {
    if (node instanceof terser.AST_Symbol && node.thedef && node.thedef.mangled_name)
      renamed.add(`${node.name} ${node.thedef.mangled_name}`);
  }));
  const after = parse(mangled);
  const namesBefore = [];
  const namesAfter = [];
  const same = shape(before, namesBefore) === shape(after, namesAfter) &&
               namesBefore.every((name, i) => name === namesAfter[i] ||
                                              renamed.has(`${name} ${namesAfter[i]}`)) &&
               topNames(before) === topNames(after);
  if (!same) {
    console.error(`mangle_locals: ${file} would not be the same program; left as it was`);
    process.exit(1);
  }
  writeFileSync(file, mangled);
}
