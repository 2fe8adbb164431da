From sender Tue Dec 22 10:00:00 2026 remote from mailhost
Content-Type: multipart/mixed; boundary="----------=_1798190900-6660-0"
Content-Transfer-Encoding: binary
MIME-Version: 1.0
X-Mailer: MIME-tools 5.510 (Entity 5.510)
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm17] MIME-tools test

This is a multi-part message in MIME format...

------------=_1798190900-6660-0
Content-Type: text/plain
Content-Disposition: inline
Content-Transfer-Encoding: binary

Hello,
see the files.

------------=_1798190900-6660-0
Content-Type: application/pdf; name="leaflet.pdf"
Content-Disposition: attachment; filename="leaflet.pdf"
Content-Transfer-Encoding: base64

k6woZn6/wuhsDOvQw2Pm9Clh4a9KGJlew13KFBlsJHLD/13QxebrPfcx+L7m
vEpqqE5Raeb/vghCiV7BTuAaGLwqjUfUUasvs8utq78h9T36n0gSemqT1/4Z
aTygxih8iUGI4m6FQ/tEK++3GXf079jD5geQ/Os9eDUizxG7YVm52Gpc9NPH
2ffU/XRsvU+pe7mHP3rb/s1yytLVXyZCdgt6/pVI8PDkvAe8PMi7EEwT8QAL
rSavcpOhznwcrmUtAB5gA7iderktWqe9PDhaGuCpMCS7h9VckRQ+AsoH1/O8
oFrx5xrv0p+KcXDWTFbJMblEOr9RZeWQnEqyBUUXXC83CxhaA+YDDz6H58DQ
glC9zTgTIJ8JbAaT/cvdJqfRJUoRim9RNtSCeg4afi5tgpe9T9NdqicXnqGH
RB3/sNXCpjuA0jc6CTwe4/OxBatxCQUBhXOWxFRP4luEs4cnd6A9+2XFEDaX
cCEzWmHn+aCgOab7EQ9JL5rBmyGSSxLaY2yl8VwXwQF0o4oGaQW72CpvavZO
+79br/WbkDdD3x7zvT7NZrm4ZLMgBYztVlSE2VPJimR6RpCwfafqmzVNOKpU
SULFvgOnfm6hrGHj3xOewW1ZH5V7vgVs/Kn38jA58cf0EUyiy3/GrZjGcoLr
+i+V2z2pDIwwLGv6pDIe7XsO4KTOShzUMnT9mCfD26J4mK7YlwGNtCzEtY4D
WDeMuvhKwOcrtOvS0INll9LVMD9cfypZcHCYr3E0uioEuZtSNlaVs6Xyp7Jz
azwxWTe7Cyqu7NM1jje+

------------=_1798190900-6660-0
Content-Type: image/gif; name="logo.gif"
Content-Disposition: inline; filename="logo.gif"
Content-Transfer-Encoding: base64

zBps6818Z8E7dQey/+cUqM3bZziIYuiSpbndOUN6BTiLaYJ3vOEIkfOmX+5+
5HiaoBRZsqSMg/b3W650bcw1xsT7evTvHXzgmDydJQ8WIPl8/XPOSfXmE2FW
vdx6WKOVd6Kq+PED/P4RnPboWKqD5twcRyGCvy7Kg1h3TpTJZLA1BNHuYSmC
sfdIMP+F9qdoiRh3/ebVuU8iL4zVTut9+uvA+1yTnkiZlu360mxWQ7qLrhBn
llygkFKtPzMdI7H1qa/WkZFBjNi27JKhct438q/Vjudxb7YWXy3ikOK8ApON
kmGGq1hVouNWuG8L3Gp+RTlx0JmDhxNOXmO6zuEpnn9p5saZBF2bgj53V0UF
A/yN5gRBIKS6l4wAQmmIk1/A2AdzPriQCWb+tP9X

------------=_1798190900-6660-0--
