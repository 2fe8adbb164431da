 
 
From: Alice Sender <alice@example.com>
To: user@example.org
Subject: [cm06] email.mime test
Date: Tue, 22 Dec 2026 10:00:00 +0000

--===============2831217243682626250==
 
 
 

Hello,
the files are attached.


 
 This file attachment processed by:
 ATTXFER version VERSION - MIME to UU attachment converter for UUCP mail
 
 Original attachment File Name: con.pdf                                           
 
begin 644 con~1.pdf
M_>+7];V08$F9A%`\S]HZ+X2`:4!UG@JRZ#WS/VL^&!],4DI7""I1)K/-ST0:
M!)J_!=/S4KI17JB>O_C$78.CX\8DC6P&M,.,ERUTE>3.3^J7C@6W@BH3C*'I
M(#8;[=@7&T``%<V-?]-SZV[-XXVI\C:NGDD*`IKA!X^3%)B;/PQDY'6/)FFD
MZM^\RML.3E%:EO:]W1U-:_>S2R$2-L/,R09#YD!KP>!1:*PJ2K(UOFX>$P7?
4`-I(]&12L2GI6KY:IY7@>A.3']P`
`
end
