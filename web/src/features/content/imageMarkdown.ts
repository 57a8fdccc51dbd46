// The Markdown of an uploaded image, and what the preview says about images without alt text.

/** `![alt](url)`, the alt text kept on one line with its brackets and backslashes escaped. */
export function imageMarkdown(alt: string, url: string): string {
  const text = alt.replace(/\s+/g, ' ').trim().replace(/[\\[\]]/g, (c) => `\\${c}`);
  return `![${text}](${url})`;
}

/** How many images of rendered HTML have no alt text, or one of white space only. */
export function imagesWithoutAlt(html: string): number {
  const document = new DOMParser().parseFromString(html, 'text/html');
  return Array.from(document.images).filter((image) => !(image.getAttribute('alt') ?? '').trim()).length;
}

/** The image files among dropped or pasted ones. */
export function imageFiles(files: FileList | null | undefined): File[] {
  return Array.from(files ?? []).filter((file) => file.type.startsWith('image/'));
}
