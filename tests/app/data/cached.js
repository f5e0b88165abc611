document.title = 'cached-script';
