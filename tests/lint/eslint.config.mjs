// The JavaScript of the page (web/src/, browser modules bundled by esbuild)
// and of the glTF checks (tests/gltf/, run by node), with ESLint's
// recommended rules: names used but never defined, defined but never used,
// unreachable code and the like. Layout is left to the authors. Run from the
// project's root: the patterns are relative to it.
import js from '@eslint/js';
import globals from 'globals';

export default [
    {
        files: ['web/src/*.js'],
        ...js.configs.recommended,
        languageOptions: {
            ecmaVersion: 'latest',
            sourceType: 'module',
            globals: globals.browser,
        },
    },
    {
        files: ['tests/gltf/*.mjs'],
        ...js.configs.recommended,
        languageOptions: {
            ecmaVersion: 'latest',
            sourceType: 'module',
            globals: globals.node,
        },
    },
    {
        files: ['tests/gltf/*.js'],
        ...js.configs.recommended,
        languageOptions: {
            ecmaVersion: 'latest',
            sourceType: 'commonjs',
            globals: globals.node,
        },
    },
];
