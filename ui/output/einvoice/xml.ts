// A small tree of elements written out as XML. Every text and attribute value
// passes through `escapeXml`, so no name or note a person typed can break the
// file or add elements to it.

export interface XmlElement {
  name: string;
  attrs: Record<string, string>;
  children: (XmlElement | string)[];
}

type Child = XmlElement | string | null | undefined | false | Child[];

/** An element; null, undefined and false children are left out, arrays are flattened. */
export function el(
  name: string,
  attrs: Record<string, string> | null,
  ...children: Child[]
): XmlElement {
  const flat: (XmlElement | string)[] = [];
  const add = (c: Child): void => {
    if (c === null || c === undefined || c === false) return;
    if (Array.isArray(c)) c.forEach(add);
    else flat.push(c);
  };
  children.forEach(add);
  return { name, attrs: attrs ?? {}, children: flat };
}

/** An element with text, or nothing when the text is empty: optional terms simply vanish. */
export function text(
  name: string,
  value: string,
  attrs: Record<string, string> | null = null,
): XmlElement | null {
  return value === '' ? null : el(name, attrs, value);
}

// Characters XML 1.0 cannot hold at all, even escaped.
const NOT_XML =
  // eslint-disable-next-line no-control-regex
  /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

export function escapeXml(value: string): string {
  return value
    .replace(NOT_XML, '')
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&apos;')
    .replace(/\r/g, '&#13;');
}

function write(node: XmlElement, indent: string, out: string[]): void {
  const attrs = Object.entries(node.attrs)
    .map(([k, v]) => ` ${k}="${escapeXml(v)}"`)
    .join('');
  if (node.children.length === 0) {
    out.push(`${indent}<${node.name}${attrs}/>`);
  } else if (node.children.every((c) => typeof c === 'string')) {
    out.push(
      `${indent}<${node.name}${attrs}>${node.children.map((c) => escapeXml(c as string)).join('')}</${node.name}>`,
    );
  } else {
    out.push(`${indent}<${node.name}${attrs}>`);
    for (const c of node.children) {
      if (typeof c === 'string') out.push(`${indent}  ${escapeXml(c)}`);
      else write(c, `${indent}  `, out);
    }
    out.push(`${indent}</${node.name}>`);
  }
}

/** The document with its XML declaration, or without it where the XML sits inside another wrapper. */
export function serializeXml(root: XmlElement, declaration = true): string {
  const out = declaration ? ['<?xml version="1.0" encoding="UTF-8"?>'] : [];
  write(root, '', out);
  return `${out.join('\n')}\n`;
}

/** Whole cents as "1234.50". */
export function amount(cents: number): string {
  const sign = cents < 0 ? '-' : '';
  const abs = Math.abs(Math.round(cents));
  return `${sign}${Math.floor(abs / 100)}.${String(abs % 100).padStart(2, '0')}`;
}

/** A decimal without an exponent, at most 6 places, trailing zeros dropped. */
export function decimal(x: number): string {
  const fixed = x.toFixed(6).replace(/\.?0+$/, '');
  return fixed === '-0' ? '0' : fixed;
}
